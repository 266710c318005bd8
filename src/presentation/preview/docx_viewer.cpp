/*
 * Shows a DOCX document as read-only text inside a stacked layout with two pages: a message label,
 * shown first with "Loading document...", and a QTextEdit. The constructor starts load, which
 * parses the source on a QtConcurrent worker through readDocument and then resumes. A parsed
 * document is stored in m_content, rendered into the text view and announced with loaded. A
 * failure text puts the label into the error colour, goes to the error callback and is sent with
 * failed. setZoom and renderContent render the stored document again at the base font size times
 * the zoom, and do nothing until a document has loaded.
 */
#include "presentation/preview/docx_viewer.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTextEdit>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace {
using ReadResult = std::variant<DocxDocument, QString>;

// Runs on a worker thread: no exception may leave it.
ReadResult readDocument(const PreviewViews::DocumentSource &source)
{
    try {
        // A source that is a file is read from its path, and any other source is parsed from its
        // bytes. Each exception becomes the QString alternative of the variant, so the awaiting
        // coroutine only has to look at which alternative it got.
        return source.isFile() ? DocxReader::readFile(source.filePath) : DocxReader::read(source.bytes);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        // Exceptions that are not std::exception get a fixed text with the same "Exception: "
        // prefix, so readable strips it the same way.
        return QStringLiteral("Exception: The document cannot be read.");
    }
}

// "Exception: reason" -> "reason", for the text shown in the window.
QString readable(const QString &error)
{
    const QString prefix = QStringLiteral("Exception: ");
    // For example, "Exception: File not found" becomes "File not found", and a text without the
    // prefix passes through unchanged.
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}
} // namespace

// Wraps the bytes in a source with an empty path and delegates to the main constructor.
DocxViewer::DocxViewer(QByteArray bytes, qreal baseFontSize, std::function<void(const QString &)> onError,
                       QWidget *parent)
    : DocxViewer(PreviewViews::DocumentSource{QString(), std::move(bytes)}, baseFontSize, std::move(onError), parent)
{
}

DocxViewer::DocxViewer(PreviewViews::DocumentSource source, qreal baseFontSize,
                       std::function<void(const QString &)> onError, QWidget *parent)
    : QWidget(parent)
    , m_baseFontSize(baseFontSize)
    , m_onError(std::move(onError))
{
    // The layout is owned by this widget. The message label is added first, so it is the page on
    // show until load switches pages.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_message = new QLabel(QStringLiteral("Loading document..."));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // This is the muted loading style; load styles the label again in the error colour when
    // reading fails.
    AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()).applyTo(m_message);
    m_stack->addWidget(m_message);

    m_text = new QTextEdit;
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAccessibleName(QStringLiteral("Document text"));
    m_text->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(m_text);

    // The task is passed to QCoro::connect with an empty continuation, so it runs on without any
    // caller awaiting it.
    QCoro::connect(load(std::move(source)), this, [] {});
}

QCoro::Task<> DocxViewer::load(PreviewViews::DocumentSource source)
{
    // If the widget is destroyed while the worker runs, this pointer goes null, and the check
    // after the await stops the coroutine before it touches any member.
    QPointer<DocxViewer> self(this);
    auto future = QtConcurrent::run(&readDocument, std::move(source));
    ReadResult result = co_await future;
    if (!self)
        co_return;
    if (auto *error = std::get_if<QString>(&result)) {
        // m_error keeps the stripped text for errorText() and the label, while the callback gets
        // the full text with its prefix.
        m_error = readable(*error);
        m_message->setText(QStringLiteral("This document cannot be shown: ") + m_error);
        AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::error()).applyTo(m_message);
        m_stack->setCurrentWidget(m_message);
        if (m_onError)
            m_onError(*error);
        Q_EMIT failed(m_error);
        co_return;
    }
    // m_content is set before renderContent runs, because renderContent returns early while it is
    // empty.
    m_content = std::move(std::get<DocxDocument>(result));
    renderContent();
    m_stack->setCurrentWidget(m_text);
    Q_EMIT loaded();
}

void DocxViewer::setZoom(qreal zoom)
{
    // An equal zoom skips a full render of the document.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    renderContent();
}

void DocxViewer::renderContent()
{
    // A zoom set before loading finishes is only stored here, and the render after the load uses
    // it.
    if (!m_content)
        return;
    DocxReader::render(*m_content, m_text->document(), m_baseFontSize, m_zoom);
}
