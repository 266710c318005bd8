/*
 * Builds a form field as a vertical column: an optional caption, the line edit, then an error
 * label that starts hidden. setError keeps the error label, the edit's "error" style property and
 * its accessible description in step. In a hidden field, an eye action toggles the echo mode, and
 * setTextHidden keeps the eye's icon and text matched to that mode.
 */
#include "presentation/widgets/common/text_field.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// One grey is shared by the leading icon and the eye's icons, so the two always match.
const QColor iconGrey = QColor::fromRgba(0xFF757575);
}

TextField::TextField(const Options &options, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
    , m_error(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // With no caption, no caption label is made, and captionLabel() stays null.
    if (!options.caption.isEmpty()) {
        m_caption = new QLabel(options.caption);
        AppTheme::textStyle(TextRole::titleMedium).applyTo(m_caption);
        m_caption->setBuddy(m_edit);
        column->addWidget(m_caption);
    }
    m_edit->setPlaceholderText(options.placeholder);
    m_edit->setAccessibleName(options.caption.isEmpty() ? options.placeholder : options.caption);
    m_edit->setMinimumHeight(46);
    if (!options.icon.isEmpty())
        m_edit->addAction(SvgIcon::icon(options.icon, iconGrey, QSize(20, 20)), QLineEdit::LeadingPosition);
    if (options.hidden) {
        m_edit->setEchoMode(QLineEdit::Password);
        // The eye starts with an empty icon; the setTextHidden(true) call just below gives it its
        // icon, text and tooltip.
        m_eye = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        connect(m_eye, &QAction::triggered, this, [this] { setTextHidden(!isTextHidden()); });
        setTextHidden(true);
    }
    column->addWidget(m_edit);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::error()).applyTo(m_error);
    m_error->hide();
    column->addWidget(m_error);
}

void TextField::setError(const std::optional<QString> &message)
{
    m_errorText = message;
    m_error->setText(message.value_or(QString()));
    // Only nullopt hides the label: an empty message still shows it, with no text, and still sets
    // the edit's error property.
    m_error->setVisible(message.has_value());
    AppTheme::setStyleProperty(m_edit, "error", message.has_value());
    m_edit->setAccessibleDescription(message.value_or(QString()));
}

void TextField::setTextHidden(bool hidden)
{
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye) {
        // An open eye offers to show the hidden text, a crossed one to hide it.
        m_eye->setIcon(SvgIcon::icon(hidden ? QStringLiteral(":/svg/eye.svg") : QStringLiteral(":/svg/eye_off.svg"),
                                     iconGrey, QSize(20, 20)));
        m_eye->setText(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
        m_eye->setToolTip(m_eye->text());
    }
}
