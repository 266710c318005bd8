/*
 * Builds the left navigation rail of one line of business and the logs panel it can open beside
 * it. Each NavItem is a fixed 44 px button that fades its background between idle, hovered and
 * active shades and, while hovered, places a NavTooltip in the overlay host's tooltip layer.
 * AppSideBar puts the rail and an optional panel in one horizontal row and turns clicks into
 * Navigator calls. On refresh() it compares the current route's name and arguments with its own
 * line to choose which entries are highlighted. The logs panel comes from one process-wide factory
 * that another component installs; when none is set, or it returns null, a plain placeholder panel
 * is used.
 */
#include "presentation/shell/app_side_bar.h"

#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"
#include "presentation/overlay/overlay_host.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QString dashboardIcon = QStringLiteral(":/svg/dashboard.svg");
const QString closedIcon = QStringLiteral(":/svg/closed.svg");
const QString teamsIcon = QStringLiteral(":/svg/teams.svg");
const QString settingsIcon = QStringLiteral(":/svg/settings.svg");
const QString logsIcon = QStringLiteral(":/svg/logs.svg");

// A function-local static, so it is built on first use; setLogsPanelFactory() assigns into it and
// setShowLogs() reads it, so one factory serves every rail in the process.
AppSideBar::LogsPanelFactory &logsPanelFactory()
{
    static AppSideBar::LogsPanelFactory factory;
    return factory;
}

// The floating label of a rail entry: white text on dark grey, soft shadow.
class NavTooltip : public QWidget {
public:
    explicit NavTooltip(const QString &text)
    {
        // Mouse events pass through the bubble to whatever lies below it, so the bubble never
        // takes part in hover or clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
        auto *layout = new QHBoxLayout(this);
        // Room for the shadow around the box: 4 px, 6 px below.
        layout->setContentsMargins(12 + 4, 6 + 2, 12 + 4, 6 + 6);
        auto *label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        AppTheme::textStyle(TextRole::labelMedium).withColor(Qt::white).applyTo(label);
        layout->addWidget(label);
        // Sizes the bubble to its label plus the shadow margins now, because showTooltip() only
        // moves it and never sets a size.
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The inset matches the layout's extra margins (4 px on the sides, 2 px above, 6 px
        // below), so the label sits centred in the box and the shadow fits in the margin.
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
        // Four widening rounded rects, each shifted 2 px down, make the shadow. As i runs from 4
        // to 1 the outset is 2, 1.5, 1 and 0.5 px, and 51 / 4 is integer division, so each layer
        // has alpha 12. The layers overlap, so the shadow darkens toward the box.
        for (int i = 4; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 51 / 4));
            p.drawRoundedRect(box.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 4 + i / 2.0,
                              4 + i / 2.0);
        }
        // The box is drawn last, over the inner part of the shadow.
        p.setBrush(AppColors::tooltip());
        p.drawRoundedRect(box, 4, 4);
    }
};

// The panel shown when no activity-log component is installed.
QWidget *plainLogsPanel(ClaimTypes type)
{
    // A fixed 320 px panel filled with pale teal, standing where a factory-built panel would go.
    // Once setShowLogs() adds it to the row, the side bar owns it.
    auto *panel = new QWidget;
    panel->setFixedWidth(320);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, AppColors::paleTeal());
    panel->setPalette(p);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    // Same titles as LogsWidget::titleOf(); any type that is neither tpp nor health gets the motor
    // title.
    const QString title = type == ClaimTypes::tpp      ? QStringLiteral("MACT Logs")
                          : type == ClaimTypes::health ? QStringLiteral("Health Logs")
                                                       : QStringLiteral(" Motor Logs");
    auto *heading = new QLabel(title);
    AppTheme::textStyle(TextRole::titleLarge).withColor(AppColors::accentOrange()).withWeight(QFont::Bold).applyTo(heading);
    column->addWidget(heading);
    auto *empty = new QLabel(QStringLiteral("No logs available"));
    empty->setAlignment(Qt::AlignCenter);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(empty);
    // Stretch factor 1 gives the message all the height left under the heading, so it sits centred
    // in the panel.
    column->addWidget(empty, 1);
    return panel;
}

// Only a QVariant holding a real bool can count as true. A string "true", the int 1, or a missing
// key (an invalid variant) all give false.
bool isTrue(const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

} // namespace

NavItem::NavItem(const QString &iconAsset, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_iconAsset(iconAsset)
    , m_label(label)
{
    // The label is drawn only in the tooltip. The accessible name and strong focus make the bare
    // icon usable from the keyboard and by screen readers.
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(44, 44);
    // The 150 ms fade interpolates QColor values. Each step stores the colour in m_background and
    // repaints, so paintEvent() always draws the current in-between shade.
    m_fade.setDuration(150);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_background = value.value<QColor>();
        update();
    });
}

// The tooltip lives in the overlay host, not under this item, so it is removed explicitly here.
NavItem::~NavItem() { hideTooltip(); }

// Active wins over hover, so the current entry stays dark under the pointer. The idle colour is
// transparent white, so a fade from hover only changes alpha.
QColor NavItem::targetBackground() const
{
    if (m_active)
        return QColor(0, 0, 0, 180);
    if (m_hovered)
        return QColor(255, 255, 255, 180);
    return QColor(255, 255, 255, 0);
}

void NavItem::animateBackground()
{
    const QColor target = targetBackground();
    // Stopping first lets a new fade replace one in progress, starting from the shade reached so
    // far. Quick enter/leave sequences therefore do not jump.
    m_fade.stop();
    // No fade runs while the item is not visible. The target colour is set directly, so the first
    // paint after showing is already right.
    if (!isVisible()) {
        m_background = target;
        update();
        return;
    }
    m_fade.setStartValue(m_background);
    m_fade.setEndValue(target);
    m_fade.start();
}

void NavItem::setActive(bool active)
{
    // Repeated calls with the same value do nothing, so refresh() can set every entry on each
    // route change without restarting fades.
    if (m_active == active)
        return;
    m_active = active;
    // The active entry is marked "Current" in its accessible description, which lets assistive
    // tools tell it apart.
    setAccessibleDescription(active ? QStringLiteral("Current") : QString());
    animateBackground();
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // The keyboard focus ring is a 1.5 px white outline inset by 1 px with radius 7 instead of 8,
    // so it follows the filled shape.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
    // On the pale hover background a white icon would vanish: dark teal then.
    const QColor tint = m_hovered && !m_active ? QColor::fromRgba(0xFF17877D) : QColor(Qt::white);
    // Rendered at 24×24 logical pixels for this widget's device pixel ratio and centred; in the 44
    // px item the icon lands at (10, 10).
    const QPixmap icon = SvgIcon::pixmap(m_iconAsset, QSize(24, 24), tint, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), icon);
}

void NavItem::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    animateBackground();
    showTooltip();
}

void NavItem::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    animateBackground();
    hideTooltip();
}

// Hiding delivers no leave event, so the hover flag and the tooltip are cleared here.
void NavItem::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    m_hovered = false;
    hideTooltip();
}

void NavItem::showTooltip()
{
    // Any earlier bubble is removed first, so each entry has at most one. With no OverlayHost
    // found, no tooltip is shown.
    hideTooltip();
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        return;
    auto *tip = new NavTooltip(m_label);
    m_tooltip = tip;
    host->addToLayer(tip, OverlayHost::Layer::Tooltips);
    // 60 px right of the entry's top-left corner, at the same height; the
    // bubble's own shadow margin is taken off so the box lines up.
    const QPoint corner = host->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
    tip->move(corner + QPoint(60 - 4, -2));
}

void NavItem::hideTooltip()
{
    // The QPointer is null if the bubble was already destroyed. hide() removes it from the screen
    // at once, while deleteLater() defers destruction to the event loop.
    if (m_tooltip) {
        m_tooltip->hide();
        m_tooltip->deleteLater();
    }
    m_tooltip = nullptr;
}

// Applies to every Logs toggle opened after this call; panels already open are kept.
void AppSideBar::setLogsPanelFactory(LogsPanelFactory factory) { logsPanelFactory() = std::move(factory); }

AppSideBar::AppSideBar(ClaimTypes claimType, QWidget *parent)
    : QWidget(parent)
    , m_claimType(claimType)
{
    setObjectName(QStringLiteral("appSideBar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    auto *rail = new QWidget;
    rail->setObjectName(QStringLiteral("rail"));
    // The rail is fixed at 60 px, the same offset showTooltip() uses to put each bubble just past
    // the rail.
    rail->setFixedWidth(60);
    rail->setAutoFillBackground(true);
    QPalette p = rail->palette();
    p.setColor(QPalette::Window, AppColors::accentTeal());
    rail->setPalette(p);
    auto *column = new QVBoxLayout(rail);
    // A 16 px gap at both ends, then each entry's own 8 px margin.
    column->setContentsMargins(8, 16 + 8, 8, 16 + 8);
    column->setSpacing(16);

    const QString closedLabel = claimType == ClaimTypes::motor    ? QStringLiteral("Motor Closed Cases")
                                : claimType == ClaimTypes::health ? QStringLiteral("Health Closed Cases")
                                                                  : QStringLiteral("TPP Closed Cases");
    m_dashboard = new NavItem(dashboardIcon, QStringLiteral("Dashboard"));
    m_closed = new NavItem(closedIcon, closedLabel);
    m_team = new NavItem(teamsIcon, QStringLiteral("Team"));
    m_settings = new NavItem(settingsIcon, QStringLiteral("Settings"));
    m_logs = new NavItem(logsIcon, QStringLiteral("Logs"));
    for (NavItem *item : {m_dashboard, m_closed, m_team, m_settings})
        column->addWidget(item, 0, Qt::AlignHCenter);
    // The stretch pushes Logs to the bottom while the four route entries stay packed at the top.
    column->addStretch(1);
    column->addWidget(m_logs, 0, Qt::AlignHCenter);
    // At first only the rail is in the row; setShowLogs() appends the panel after it.
    m_row->addWidget(rail);

    connect(m_dashboard, &NavItem::clicked, this, &AppSideBar::onDashboard);
    connect(m_closed, &NavItem::clicked, this, &AppSideBar::onClosedCases);
    connect(m_team, &NavItem::clicked, this, &AppSideBar::onTeam);
    connect(m_settings, &NavItem::clicked, this, &AppSideBar::onSettings);
    // Logs is a toggle, not a route. It opens or closes the panel, and its highlight follows
    // m_showLogs.
    connect(m_logs, &NavItem::clicked, this, [this] { setShowLogs(!m_showLogs); });
    setAccessibleName(QStringLiteral("Navigation"));
}

// Gives an empty name when Navigator::routeOf() finds no route for this widget.
QString AppSideBar::routeName() const
{
    const auto route = Navigator::routeOf(this);
    return route ? route->name : QString();
}

QString AppSideBar::lineHomeRoute() const
{
    switch (m_claimType) {
    case ClaimTypes::motor: return RouteNames::motorHome;
    case ClaimTypes::health: return RouteNames::healthHome;
    case ClaimTypes::tpp: return RouteNames::tppHome;
    }
    // Reached only by a value outside the three enumerators, which falls back to the TPP line;
    // lineKey() does the same.
    return RouteNames::tppHome;
}

QString AppSideBar::lineKey() const
{
    switch (m_claimType) {
    case ClaimTypes::motor: return QStringLiteral("isMotor");
    case ClaimTypes::health: return QStringLiteral("isHealth");
    case ClaimTypes::tpp: return QStringLiteral("isTPP");
    }
    return QStringLiteral("isTPP");
}

// Team and Settings are shared routes, told apart by a boolean argument. No route or no arguments
// counts as this line. This line's own key decides by its value. Otherwise any other line's key
// set to true hands the screen to that rail. For example, on the motor rail, {isHealth: true}
// gives false, {isMotor: false} gives false, and {foo: 1} gives true.
bool AppSideBar::lineFlag() const
{
    const auto route = Navigator::routeOf(this);
    if (!route || route->arguments.isEmpty())
        return true;
    const QVariantMap &args = route->arguments;
    if (args.contains(lineKey()))
        return isTrue(args.value(lineKey()));
    // Arguments that name another line belong to that line's rail.
    for (const QString &other : {QStringLiteral("isMotor"), QStringLiteral("isHealth"), QStringLiteral("isTPP")}) {
        if (other != lineKey() && isTrue(args.value(other)))
            return false;
    }
    return true;
}

void AppSideBar::refresh()
{
    // Dashboard and Closed Cases are line-specific routes, so the name alone decides their
    // highlight. Team and Settings also need lineFlag(), and Logs only mirrors m_showLogs.
    const QString name = routeName();
    const bool flag = lineFlag();
    m_dashboard->setActive(name == lineHomeRoute());
    const QString closedRoute = m_claimType == ClaimTypes::motor    ? RouteNames::motorClosedCases
                                : m_claimType == ClaimTypes::health ? RouteNames::healthClosedCases
                                                                    : RouteNames::tppClosedCases;
    m_closed->setActive(name == closedRoute);
    m_team->setActive(name == RouteNames::team && flag);
    m_settings->setActive(name == RouteNames::settings && flag);
    m_logs->setActive(m_showLogs);
}

void AppSideBar::setShowLogs(bool show)
{
    // Equal values return early, so opening twice never builds a second panel and closing twice is
    // harmless.
    if (m_showLogs == show)
        return;
    m_showLogs = show;
    m_logs->setActive(show);
    if (show) {
        const auto &factory = logsPanelFactory();
        // A factory that returns null falls back to the plain panel, just as a missing factory
        // does.
        QWidget *panel = factory ? factory(m_claimType) : nullptr;
        if (!panel)
            panel = plainLogsPanel(m_claimType);
        m_logsPanel = panel;
        // The panel lands to the right of the rail, and the layout reparents it to this bar.
        m_row->addWidget(panel);
        panel->show();
    } else if (m_logsPanel) {
        // Hidden at once so the row shrinks now, and deleted on a later event-loop turn.
        m_logsPanel->hide();
        m_logsPanel->deleteLater();
        m_logsPanel = nullptr;
    }
}

void AppSideBar::onDashboard()
{
    // Does nothing when already on this line's home. Otherwise the home is pushed through
    // pushNamedAndRemoveAll().
    if (routeName() == lineHomeRoute())
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->pushNamedAndRemoveAll(lineHomeRoute());
}

void AppSideBar::onClosedCases()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    const QString name = routeName();
    // Motor and TPP skip the push when their closed-cases screen is already current.
    switch (m_claimType) {
    case ClaimTypes::motor:
        if (name != RouteNames::motorClosedCases)
            nav->pushReplacementNamed(RouteNames::motorClosedCases);
        break;
    case ClaimTypes::health:
        // Also from its own screen: a new instance replaces it.
        nav->pushReplacementNamed(RouteNames::healthClosedCases, {{QStringLiteral("isHealth"), true}});
        break;
    case ClaimTypes::tpp:
        if (name != RouteNames::tppClosedCases)
            nav->pushReplacementNamed(RouteNames::tppClosedCases);
        break;
    }
}

void AppSideBar::onTeam()
{
    // Skips only when Team is open with arguments for this line. Team opened from another rail is
    // replaced by one carrying this rail's key, for example {isMotor: true}.
    if (routeName() == RouteNames::team && lineFlag())
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->pushReplacementNamed(RouteNames::team, {{lineKey(), true}});
}

void AppSideBar::onSettings()
{
    // Same rule as onTeam(), applied to the Settings route.
    if (routeName() == RouteNames::settings && lineFlag())
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->pushReplacementNamed(RouteNames::settings, {{lineKey(), true}});
}
