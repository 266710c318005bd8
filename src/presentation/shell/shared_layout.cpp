/*
 * Builds the frame of a main screen: a 56-pixel app bar holding a back arrow, the title (a label
 * or a supplied widget) and the action widgets, above a horizontal body row holding the screen's
 * child. The constructor lays everything out with the back arrow hidden, and the parts that depend
 * on the route are settled in refreshFromRoute, which showEvent calls each time the frame is
 * shown. The route queries all read the route through Navigator::routeOf. refreshFromRoute uses
 * them to pick the side bar's claim type, and goBack uses the same home route to reset the stack
 * from some screens.
 */
#include "presentation/shell/shared_layout.h"

#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "core/enums/claim_types.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"
#include "core/utils/logging.h"
#include "presentation/shell/app_side_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// True only when the key is present and holds an actual bool that is true; a string "true" or an
// int 1 gives false.
bool argumentIsTrue(const QVariantMap &arguments, const QString &key)
{
    const auto it = arguments.constFind(key);
    return it != arguments.constEnd() && it->typeId() == QMetaType::Bool && it->toBool();
}

// A plain widget with a solid background from the palette.
class AppBar : public QWidget {
public:
    AppBar()
    {
        // The palette's Window colour is only painted behind the bar because auto-fill is switched
        // on here.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, AppColors::appBar());
        setPalette(p);
        setFixedHeight(56);
        setObjectName(QStringLiteral("appBar"));
    }
};
} // namespace

SharedLayout::SharedLayout(Config config, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new AppBar;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 12, 0);
    barRow->setSpacing(8);

    m_back = new QToolButton;
    m_back->setIcon(SvgIcon::icon(QStringLiteral(":/svg/arrow_back.svg"), Qt::black));
    m_back->setIconSize(QSize(24, 24));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFixedSize(40, 40);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0,0,0,20); }"
                                         "QToolButton:focus { border: 1px solid rgba(0,0,0,70); }"));
    // Hidden until refreshFromRoute asks the navigator, because no route is known while the frame
    // is built.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &SharedLayout::goBack);
    barRow->addWidget(m_back);

    if (m_config.centerTitle)
        barRow->addStretch(1);
    if (m_config.titleWidget) {
        barRow->addWidget(m_config.titleWidget, 0, Qt::AlignVCenter);
    } else {
        auto *title = new QLabel(m_config.title);
        title->setTextFormat(Qt::PlainText);
        title->setObjectName(QStringLiteral("frameTitle"));
        AppTheme::textStyle(TextRole::headlineMedium).withColor(Qt::black).applyTo(title);
        // The arrow was just hidden, so this gives the title an 8-pixel left margin;
        // refreshFromRoute sets it to 0 once the arrow shows.
        title->setContentsMargins(m_back->isHidden() ? 8 : 0, 0, 0, 0);
        barRow->addWidget(title, 0, Qt::AlignVCenter);
    }
    barRow->addStretch(1);
    // Placed after the stretch, so the actions sit at the bar's right end.
    for (QWidget *action : std::as_const(m_config.actions))
        barRow->addWidget(action, 0, Qt::AlignVCenter);
    // As wide as the back arrow, so a centred title sits in the bar's middle.
    if (m_config.centerTitle && m_config.actions.isEmpty())
        barRow->addSpacing(m_back->width());
    column->addWidget(bar);

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Stretch 1 lets the child take whatever width the side bar, inserted later at index 0,
    // leaves.
    if (m_config.child)
        m_body->addWidget(m_config.child, 1);
    column->addLayout(m_body, 1);
    // The text title names the frame for accessibility even when a title widget is shown instead.
    setAccessibleName(m_config.title);
}

QString SharedLayout::currentRouteName() const
{
    // Empty when the frame is not yet in a route.
    const auto route = Navigator::routeOf(this);
    return route ? route->name : QString();
}

// Checked in order: the config flag, a route name containing "health" or "Health", then an
// isHealth argument that is a true bool; a route named "healthHome" answers true without its
// arguments being read.
bool SharedLayout::isHealthFrame() const
{
    if (m_config.isHealth)
        return true;
    const QString name = currentRouteName();
    if (name.contains(QLatin1String("health")) || name.contains(QLatin1String("Health")))
        return true;
    const auto route = Navigator::routeOf(this);
    return route && argumentIsTrue(route->arguments, QStringLiteral("isHealth"));
}

// Only motor or health frames read the route's isTPP argument; every other frame counts as TPP,
// while a motor frame outside any route gives false.
bool SharedLayout::isTPP() const
{
    if (m_config.isMotor || m_config.isHealth) {
        const auto route = Navigator::routeOf(this);
        return route && argumentIsTrue(route->arguments, QStringLiteral("isTPP"));
    }
    return true;
}

QString SharedLayout::homeRoute() const
{
    // Health is checked first, so a health frame goes to the health home whatever isTPP says.
    if (isHealthFrame())
        return RouteNames::healthHome;
    return isTPP() ? RouteNames::tppHome : RouteNames::motorHome;
}

bool SharedLayout::showsBackButton() const { return Navigator::hasRouteBelow(this); }

void SharedLayout::refreshFromRoute()
{
    const QString name = currentRouteName();
    const QString home = homeRoute();
    qCDebug(lcUi).noquote() << "SharedLayout: currentRoute =" << name;
    qCDebug(lcUi).noquote() << "SharedLayout: homeRoute =" << home;
    qCDebug(lcUi).noquote() << "SharedLayout: isTPP =" << (isTPP() ? "true" : "false");
    // This logged value compares the route name with the home route, while the arrow below follows
    // showsBackButton, which asks whether a route lies below.
    qCDebug(lcUi).noquote() << "SharedLayout: showBackButton =" << (name != home ? "true" : "false");

    m_back->setVisible(showsBackButton());
    // Finds the text label built in the constructor; when there is none, no margin changes.
    if (auto *title = findChild<QLabel *>(QStringLiteral("frameTitle")))
        title->setContentsMargins(m_back->isVisible() ? 0 : 8, 0, 0, 0);

    if (!m_config.showSidebar)
        return;
    // Motor is chosen before health, so a config with both flags set gets the motor side bar.
    const ClaimTypes type = m_config.isMotor ? ClaimTypes::motor
                            : isHealthFrame() ? ClaimTypes::health
                                              : ClaimTypes::tpp;
    // The side bar is rebuilt only when missing or of another claim type; deleting the old one
    // also takes it out of the body row, and the new one goes in at index 0, left of the child.
    if (!m_sideBar || m_sideBar->claimType() != type) {
        delete m_sideBar;
        m_sideBar = new AppSideBar(type);
        m_body->insertWidget(0, m_sideBar);
    }
    // Refreshed on every show, even when the side bar was kept.
    m_sideBar->refresh();
}

void SharedLayout::goBack()
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator the arrow does nothing.
    if (!navigator)
        return;
    const QString name = currentRouteName();
    static const QStringList homeBound{RouteNames::settings, RouteNames::team, RouteNames::motorClosedCases,
                                       RouteNames::tppClosedCases, RouteNames::healthClosedCases};
    // Home as the only route: nothing below (a claim page left closed
    // after a reopen) is reached again through these screens.
    if (homeBound.contains(name))
        navigator->pushNamedAndRemoveAll(homeRoute());
    else
        navigator->pop();
}

void SharedLayout::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, so a frame shown again after navigation picks up its current route.
    refreshFromRoute();
}

QScrollArea *SharedLayout::scrollingBody(QWidget *body)
{
    // Returned without a parent; it gets one when the caller adds it to a layout.
    auto *scroll = new QScrollArea();
    // Resizable, so the body is stretched to the viewport's width and only scrolls vertically when
    // taller.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    return scroll;
}
