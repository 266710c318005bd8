/*
 * Builds the panel a list shows when its load fails: a centred column of an error icon, a bold red
 * title, a selectable grey reason and a Retry button whose clicks are passed on as retryRequested.
 * The title and reason getters read back the texts of the two labels built here.
 */
#include "presentation/widgets/common/load_error_panel.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor kErrorRed = QColor::fromRgba(0xFFF44336);
const QColor kReasonGrey = QColor::fromRgba(0xFF757575);

// Makes a centred, word-wrapped label in the theme style for the role, tinted and optionally bold.
// Plain text format means a reason containing characters such as < is shown as typed and not read
// as rich text.
QLabel *centred(const QString &text, TextRole role, const QColor &color, bool bold)
{
    auto *shown = new QLabel(text);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignCenter);
    TextStyle style = AppTheme::textStyle(role).withColor(color);
    if (bold)
        style = style.withWeight(QFont::Bold);
    style.applyTo(shown);
    return shown;
}
} // namespace

LoadErrorPanel::LoadErrorPanel(const QString &title, const QString &reason, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadErrorPanel"));
    auto *column = new QVBoxLayout(this);
    // No outer margins, so the spacing around the panel is set by the layout that holds it.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *icon = new QLabel();
    icon->setPixmap(PaintedIcon::pixmap(Glyph::errorOutline, kErrorRed, 32));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    m_title = centred(title, TextRole::titleMedium, kErrorRed, true);
    column->addWidget(m_title);
    m_reason = centred(reason, TextRole::bodySmall, kReasonGrey, false);
    m_reason->setObjectName(QStringLiteral("loadErrorReason"));
    // The reason can be copied into a support request.
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_reason);
    m_retry = new QPushButton(QStringLiteral("Retry"));
    m_retry->setObjectName(QStringLiteral("retryLoad"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // The description repeats the title, so a screen reader can say which failed load Retry
    // belongs to.
    m_retry->setAccessibleDescription(title);
    connect(m_retry, &QPushButton::clicked, this, &LoadErrorPanel::retryRequested);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
}

QString LoadErrorPanel::title() const { return m_title->text(); }

QString LoadErrorPanel::reason() const { return m_reason->text(); }
