#pragma once

#include "core/enums/claim_types.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QHBoxLayout;

// One entry of the rail: an icon that shows its label as a floating tooltip
// while the pointer rests on it. A real button: keyboard focus, Space/Enter,
// accessible name.
class NavItem : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(const QString &iconAsset, const QString &label, QWidget *parent = nullptr);
    ~NavItem() override;

    const QString &iconAsset() const { return m_iconAsset; }
    const QString &label() const { return m_label; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovered() const { return m_hovered; }
    QWidget *tooltip() const { return m_tooltip; }

    void showTooltip();
    void hideTooltip();

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor targetBackground() const;
    void animateBackground();

    QString m_iconAsset;
    QString m_label;
    bool m_active = false;
    bool m_hovered = false;
    QColor m_background = Qt::transparent;
    QVariantAnimation m_fade;
    QPointer<QWidget> m_tooltip;
};

// The narrow icon rail of one line of business: Dashboard, Closed Cases,
// Team and Settings at the top, the Logs toggle at the bottom. Logs opens
// the activity-log panel beside the rail.
class AppSideBar : public QWidget {
    Q_OBJECT
public:
    // Builds the activity-log panel of a line; the panel's own component
    // installs itself here. Without one a plain panel is shown.
    using LogsPanelFactory = std::function<QWidget *(ClaimTypes type)>;
    static void setLogsPanelFactory(LogsPanelFactory factory);

    explicit AppSideBar(ClaimTypes claimType, QWidget *parent = nullptr);

    ClaimTypes claimType() const { return m_claimType; }
    // Reads the route again and updates the highlights.
    void refresh();

    NavItem *dashboardItem() const { return m_dashboard; }
    NavItem *closedCasesItem() const { return m_closed; }
    NavItem *teamItem() const { return m_team; }
    NavItem *settingsItem() const { return m_settings; }
    NavItem *logsItem() const { return m_logs; }

    bool showLogs() const { return m_showLogs; }
    void setShowLogs(bool show);
    QWidget *logsPanel() const { return m_logsPanel; }

    // The home route of the rail's line, and the key of its line flag.
    QString lineHomeRoute() const;
    QString lineKey() const;
    // Whether the current route's arguments are for this rail's line.
    bool lineFlag() const;

private:
    QString routeName() const;
    void onDashboard();
    void onClosedCases();
    void onTeam();
    void onSettings();

    ClaimTypes m_claimType;
    QHBoxLayout *m_row = nullptr;
    NavItem *m_dashboard = nullptr;
    NavItem *m_closed = nullptr;
    NavItem *m_team = nullptr;
    NavItem *m_settings = nullptr;
    NavItem *m_logs = nullptr;
    bool m_showLogs = false;
    QPointer<QWidget> m_logsPanel;
};
