#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppSideBar;
class QHBoxLayout;
class QLabel;
class QToolButton;

// The frame of every main screen: an app bar with the title, the actions
// and (when there is a route below) a back arrow; below it optionally the
// side bar of the screen's line of business, and the screen's content.
// Everything that depends on the route is read back when the frame is
// shown, because a screen builds its frame before it is placed in a route.
class QScrollArea;

class SharedLayout : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QWidget *child = nullptr;
        bool showSidebar = true;
        // A text title (black) or a title widget (the dashboards' logo).
        QString title;
        QWidget *titleWidget = nullptr;
        QList<QWidget *> actions;
        bool isMotor = false;
        bool isHealth = false;
        // The title in the middle of the bar instead of after the back arrow.
        bool centerTitle = false;
    };

    explicit SharedLayout(Config config, QWidget *parent = nullptr);

    // A screen's body that scrolls as a whole, without a frame of its own.
    static QScrollArea *scrollingBody(QWidget *body);

    // Reads the route again and updates the back arrow and the side bar.
    void refreshFromRoute();

    QString currentRouteName() const;
    bool isHealthFrame() const;
    bool isTPP() const;
    QString homeRoute() const;
    bool showsBackButton() const;

    QToolButton *backButton() const { return m_back; }
    AppSideBar *sideBar() const { return m_sideBar; }
    QWidget *child() const { return m_config.child; }
    QString title() const { return m_config.title; }

    // What the back arrow does: home (as the only route) from the settings,
    // team and closed-cases screens, else back to the route below.
    void goBack();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Config m_config;
    QToolButton *m_back = nullptr;
    QHBoxLayout *m_body = nullptr;
    AppSideBar *m_sideBar = nullptr;
};
