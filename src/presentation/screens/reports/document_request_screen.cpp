/*
 * Builds and runs a full-page form that asks the document generation service for one document
 * about one claim. The constructor turns the spec's rows into text fields, each backed by a
 * TextController kept in m_c under its key; date and time fields open pickers through coroutines.
 * Pressing the generate button runs callGenerateRti. That validates through m_formKey and sends
 * one request built from values(). On a failure it reports and keeps all input; on success it
 * clears the configured fields, reports and pops the screen. Each coroutine re-checks a QPointer
 * and isStillShown before touching the screen after its await.
 */
#include "presentation/screens/reports/document_request_screen.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "platform/clock.h"
#include "platform/top_notice.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace {

// These bounds are the range handed to the date picker; the starting day is always today, not a
// value inside the field.
const QDate kFirstDate(1900, 1, 1);
const QDate kLastDate(2200, 1, 1);
// How long a top notice stays up when the spec chooses that kind of feedback.
constexpr std::chrono::milliseconds kNoticeDuration{3000};
constexpr int kCalendarWidth = 350;

} // namespace

// The whole widget tree is built here, so spec, claim and prefill are fixed for the screen's life;
// m_spec.rows is read once and never rebuilds the form later.
DocumentRequestScreen::DocumentRequestScreen(DocumentFormSpec spec, ClaimKey claim, const OrderedTextMap &initial,
                                             QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
    , m_claim(std::move(claim))
{
    setObjectName(QStringLiteral("documentRequestScreen"));
    setAccessibleName(m_spec.appBarTitle);
    // The text holders are children of the screen: they go with it.
    for (const auto &[key, value] : initial) {
        auto *controller = new TextController(this);
        controller->setText(value);
        // Holders keep the prefill's order, which values() reproduces; keys the spec shows but the
        // prefill lacks are appended afterwards by buildField.
        m_c.append({key, controller});
    }

    // The form starts without a parent; the scroll area takes it over when it is set as its widget
    // below.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("documentForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 20, 24, 32);
    column->setSpacing(12);
    column->addWidget(buildHeader());

    if (m_spec.claimNumberLine) {
        // Shown for reference only: not a field of the form.
        auto *box = new QWidget;
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(2);
        // Disabled and backed by no TextController, so the claim number cannot be edited and never
        // reaches values().
        m_claimNumberLine = new QLineEdit(m_claim.claimNo);
        m_claimNumberLine->setObjectName(QStringLiteral("claimNumberLine"));
        m_claimNumberLine->setEnabled(false);
        m_claimNumberLine->setAccessibleName(QStringLiteral("Claim Number *"));
        m_claimNumberLine->setMinimumHeight(52);
        m_claimNumberLine->setTextMargins(8, 14, 8, 0);
        m_claimNumberLine->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 10px;"
                                                        " color: #616161; padding: 6px 8px; }")
                                             .arg(AppColors::fieldFill().name()));
        // The caption is a child of the line edit, placed over its top-left corner; the top text
        // margin of 14 keeps the value below the caption.
        auto *caption = new QLabel(QStringLiteral("Claim Number *"), m_claimNumberLine);
        AppTheme::textStyle(TextRole::labelSmall).withColor(AppColors::mutedText()).applyTo(caption);
        caption->move(17, 6);
        boxColumn->addWidget(m_claimNumberLine);
        column->addWidget(box);
    }

    // A one-field row is added directly. A row of several fields shares a horizontal layout where
    // each gets stretch 1, so two fields take equal halves, top-aligned when their heights differ.
    for (const DocumentRow &row : std::as_const(m_spec.rows)) {
        if (row.size() == 1) {
            column->addWidget(buildField(row.front()));
            continue;
        }
        auto *pair = new QHBoxLayout;
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(16);
        for (const DocumentField &field : row)
            pair->addWidget(buildField(field), 1, Qt::AlignTop);
        column->addLayout(pair);
    }

    m_generate = new BusyButton(m_spec.buttonLabel);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    // Named while its label gives way to the ring.
    m_generate->setAccessibleName(m_spec.buttonLabel);
    m_generate->setProperty("variant", "accent");
    m_generate->setFixedHeight(50);
    m_generate->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped and the coroutine runs on by itself; m_busy is what stops a
    // second press from starting another request while it waits.
    connect(m_generate, &QPushButton::clicked, this, [this] { callGenerateRti(); });
    column->addSpacing(8);
    column->addWidget(m_generate);
    column->addStretch(1);
    // callGenerateRti validates through m_formKey, so the form must be attached before any press
    // can reach it.
    m_formKey.attach(form);

    // Setting the form on the scroll area makes the area its parent; widgetResizable lets the form
    // follow the viewport size.
    auto *scroll = new QScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    // Without autoFillBackground, the Window colour set next would not be painted.
    body->setAutoFillBackground(true);
    QPalette p = body->palette();
    p.setColor(QPalette::Window, AppColors::page());
    body->setPalette(p);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(scroll);

    // The frame wraps the body with the spec's app bar title, centred and without a sidebar; the
    // screen's own layout holds only this frame.
    SharedLayout::Config frame;
    frame.child = body;
    frame.title = m_spec.appBarTitle;
    frame.showSidebar = false;
    frame.centerTitle = true;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

// Returns an unparented panel: the description icon beside the spec's header title and a subtitle
// naming the claim. The caller's layout adopts it.
QWidget *DocumentRequestScreen::buildHeader()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *icon = new QLabel;
    icon->setPixmap(PaintedIcon::pixmap(Glyph::description, AppColors::accentTeal(), 40, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QLabel(m_spec.headerTitle);
    heading->setObjectName(QStringLiteral("headerTitle"));
    heading->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::Bold).applyTo(heading);
    // Plain text and mouse-selectable, so the claim number shows literally and can be copied.
    auto *subtitle = new QLabel(QStringLiteral("Generate application for claim ") + m_claim.claimNo);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(subtitle);
    texts->addWidget(heading);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    ContainerStyle::Options options;
    options.padding = QMargins(20, 16, 20, 16);
    return new ContainerStyle(content, options);
}

QWidget *DocumentRequestScreen::buildField(const DocumentField &field)
{
    // Reuses the prefilled holder when the key has one, so the field opens with that text.
    TextController *holder = controller(field.key);
    if (!holder) {
        // Every shown key has a holder; one missing from the prefill starts empty.
        holder = new TextController(this);
        m_c.append({field.key, holder});
    }
    FormFieldOptions options;
    options.filled = true;
    options.growsWithText = m_spec.growingFields;
    options.bottomMargin = 0;
    options.perfixIcon = PaintedIcon::icon(field.icon, AppColors::mutedText(), 20);
    options.readOnly = field.readOnly;
    options.keyboardType = field.keyboard;
    // Only the check is captured, by value, so the validator does not depend on the DocumentField
    // it came from; a missing value is checked as an empty string.
    const FieldCheck check = field.check;
    options.validator = [check](const std::optional<QString> &value) {
        return DocumentForms::check(check, value.value_or(QString()));
    };
    if (field.amountFilter)
        options.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d*\\.?\\d{0,2}$"))};
    if (field.picker != FieldPicker::none) {
        options.isDateField = field.picker == FieldPicker::date;
        options.isTimeField = field.picker == FieldPicker::time;
        const QString key = field.key;
        const FieldPicker picker = field.picker;
        // Key and picker are captured by value; after its await, the picker looks the holder up
        // again by that key.
        options.onTap = [this, key, picker] {
            if (picker == FieldPicker::date)
                pickDate(key);
            else
                pickTime(key);
        };
    }
    // The label carries its own " *"; isRequired would trim before the check.
    auto *widget = new FormTextField(*holder, field.label, std::move(options));
    widget->setObjectName(field.key);
    // Registered under the field's key so field() can find it; the claim number line is never
    // listed here.
    m_fields.append({field.key, widget});
    return widget;
}

// Every holder's current text in m_c order: prefilled keys first, then the keys buildField added.
OrderedTextMap DocumentRequestScreen::values() const
{
    OrderedTextMap map;
    for (const auto &[key, holder] : m_c)
        map.insert(key, holder->text());
    return map;
}

// An unknown key gives the same empty string as a holder with no text.
QString DocumentRequestScreen::text(const QString &key) const
{
    const TextController *holder = controller(key);
    return holder ? holder->text() : QString();
}

// Linear scan that returns the first holder with this key, or null when none has it.
TextController *DocumentRequestScreen::controller(const QString &key) const
{
    for (const auto &[name, holder] : m_c) {
        if (name == key)
            return holder;
    }
    return nullptr;
}

FormTextField *DocumentRequestScreen::field(const QString &key) const
{
    for (const auto &[name, widget] : m_fields) {
        if (name == key)
            return widget;
    }
    return nullptr;
}

// With no navigator found, the screen counts as shown; otherwise it must still be on the
// navigator's stack. The const_cast only serves the pointer comparison.
bool DocumentRequestScreen::isStillShown() const
{
    const Navigator *navigator = Navigator::of(this);
    return !navigator || navigator->screens().contains(const_cast<DocumentRequestScreen *>(this));
}

QCoro::Task<> DocumentRequestScreen::pickDate(QString key)
{
    // If the screen is deleted while the picker is open, self becomes null.
    QPointer<DocumentRequestScreen> self(this);
    // The calendar starts on today whatever the field holds.
    const std::optional<QDate> picked =
        co_await DateTimePickers::pickDate(this, Clock::today(), kFirstDate, kLastDate, kCalendarWidth);
    // self is tested first because isStillShown and controller use this; a cancelled picker
    // returns no value and leaves the text as it was.
    if (!self || !picked || !isStillShown())
        co_return;
    if (TextController *holder = controller(key))
        holder->setText(DocumentForms::fmt(*picked));
}

QCoro::Task<> DocumentRequestScreen::pickTime(QString key)
{
    QPointer<DocumentRequestScreen> self(this);
    // The picker starts from the current time of day, not from the field's text.
    const std::optional<QTime> picked = co_await DateTimePickers::pickTime(this, Clock::now().time());
    if (!self || !picked || !isStillShown())
        co_return;
    // 24-hour and zero-padded, so nine minutes past five in the afternoon becomes "17:09".
    if (TextController *holder = controller(key))
        holder->setText(picked->toString(QStringLiteral("HH:mm")));
}

void DocumentRequestScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_generate->setBusy(busy);
}

// Runs only after a success. Each key in clearedOnSuccess that has a holder is emptied. When
// asked, the key "date" is then reset to today; a spec without a "date" key skips that step.
void DocumentRequestScreen::clearSomeFields()
{
    for (const QString &key : std::as_const(m_spec.clearedOnSuccess)) {
        if (TextController *holder = controller(key))
            holder->clear();
    }
    if (m_spec.todayAfterSuccess) {
        if (TextController *holder = controller(QStringLiteral("date")))
            holder->setText(DocumentForms::fmt(Clock::today()));
    }
}

// The spec chooses between a timed top notice and a message bar on this screen; success chooses
// the colour or message kind.
void DocumentRequestScreen::report(const QString &text, bool success)
{
    if (m_spec.feedback == DocumentFormSpec::Feedback::topNotice) {
        TopNotice::show(text, success ? AppColors::success() : AppColors::error(), kNoticeDuration);
    } else {
        MessageBar::show(this, text, success ? MessageKind::success : MessageKind::failure);
    }
}

QCoro::Task<> DocumentRequestScreen::callGenerateRti()
{
    // A press while busy, or with any failing field, does nothing; validate runs before setBusy,
    // so a rejected form never shows the ring.
    if (m_busy || !m_formKey.validate())
        co_return;
    QPointer<DocumentRequestScreen> self(this);
    setBusy(true);

    // The request is built from the texts as they stand before the await, so edits made while
    // waiting are not sent.
    const DocumentRequest request = DocumentForms::request(m_spec, m_claim, values());
    std::optional<GeneratedDocument> document;
    QString failure;
    QString failureShown;
    // Only std::exception types are caught here. The raw error text goes to the log, and the
    // service's failureMessage goes to the user.
    try {
        document = co_await DocumentGenerationService::generate(request);
    } catch (const std::exception &e) {
        failure = errorText(e);
        failureShown = DocumentGenerationService::failureMessage(e);
    }
    // The screen may be deleted or popped by now; then nothing on it is touched, busy is not
    // reset, and a generated document is only logged.
    if (!self || !isStillShown()) {
        if (document)
            qCDebug(lcUi).noquote() << "Document generated after its screen closed:" << document->filePath;
        co_return;
    }
    setBusy(false);
    // The fields keep their texts so the user can try again.
    if (!document) {
        qCWarning(lcUi).noquote() << m_spec.appBarTitle << "generation failed:" << failure;
        report(failureShown, false);
        co_return;
    }
    // Order on success: clear the fields, report, log the response body if asked, then pop back to
    // the screen below.
    clearSomeFields();
    report(m_spec.successMessage, true);
    if (m_spec.logExchange)
        qCDebug(lcUi).noquote() << "RTI response: " + QString::fromUtf8(document->responseBody);
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop();
}
