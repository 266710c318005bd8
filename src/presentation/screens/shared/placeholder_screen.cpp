/*
 * Builds a placeholder screen: one card with a heading and an optional line of text, inside the
 * shared frame. The Content passed in decides the frame's title, side bar and line flags, and
 * whether the logo stands in for the title text.
 */
#include "presentation/screens/shared/placeholder_screen.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/shell/app_logo.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/shell/shared_layout.h"

#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(AppScope &scope, Content content, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_content(std::move(content))
{
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette p = body->palette();
    p.setColor(QPalette::Window, AppColors::page());
    body->setPalette(p);
    auto *page = new QVBoxLayout(body);
    page->setContentsMargins(24, 24, 24, 24);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // An empty heading falls back to the title, so a screen can give only a title and still show a
    // heading.
    auto *heading = new SelectableHeaderText(m_content.heading.isEmpty() ? m_content.title : m_content.heading,
                                             AppTheme::textStyle(m_content.headingRole));
    heading->setObjectName(QStringLiteral("placeholderHeading"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    // With no text, the card holds the heading alone.
    if (!m_content.text.isEmpty()) {
        auto *text = new SelectableDataText(m_content.text, AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()));
        text->setObjectName(QStringLiteral("placeholderText"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    ContainerStyle::Options card;
    card.padding = QMargins(32, 28, 32, 28);
    auto *box = new ContainerStyle(inner, card);
    page->addWidget(box);
    // The stretch below takes the spare height, so the card keeps its natural height at the top of
    // the page.
    page->addStretch(1);

    SharedLayout::Config frame;
    frame.child = body;
    frame.showSidebar = m_content.showSidebar;
    frame.title = m_content.title;
    // The logo widget takes the title's place in the frame; the title text is still kept for the
    // accessible name below.
    if (m_content.logoTitle)
        frame.titleWidget = new AppLogo(AppLogo::Kind::withText, 36);
    frame.isMotor = m_content.isMotor;
    frame.isHealth = m_content.isHealth;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    setAccessibleName(m_content.title);
}
