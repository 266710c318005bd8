#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

// The name and arguments a route was opened with. A screen pushed directly
// has an empty name and no arguments.
struct RouteSettings {
    QString name;
    QVariantMap arguments;
    bool operator==(const RouteSettings &) const = default;
};

// One entry of the navigator's stack: the page that holds a screen and
// remembers its route, so the frame and side bar can read it back.
class RoutePage : public QWidget {
    Q_OBJECT
public:
    RoutePage(RouteSettings settings, QWidget *parent = nullptr);
    const RouteSettings &settings() const { return m_settings; }
    QWidget *screen() const { return m_screen; }
    void setScreen(QWidget *screen);

private:
    RouteSettings m_settings;
    QPointer<QWidget> m_screen;
};

// The stack of screens of one application root, with named routes. Only the
// top page is shown; pages below keep their screens alive. Pages that leave
// the stack are hidden at once and deleted from the event loop, so a screen
// may navigate from inside its own click handler.
class Navigator : public QWidget {
    Q_OBJECT
public:
    // Builds the screen for a route name and its arguments (never null).
    using RouteBuilder = std::function<QWidget *(const RouteSettings &)>;

    explicit Navigator(QWidget *parent = nullptr);

    void setRouteBuilder(RouteBuilder builder) { m_builder = std::move(builder); }

    // Named routes.
    QWidget *pushNamed(const QString &name, const QVariantMap &arguments = {});
    // The new route takes the current one's place.
    QWidget *pushReplacementNamed(const QString &name, const QVariantMap &arguments = {});
    // The new route becomes the only one.
    QWidget *pushNamedAndRemoveAll(const QString &name, const QVariantMap &arguments = {});

    // Screens pushed directly (detail screens, forms); `settings` normally empty.
    void push(QWidget *screen, const RouteSettings &settings = {});
    // The same for the screen `make` builds inside its new page (its
    // parent): a finished screen attached to a page is restyled whole.
    void pushBuilt(const std::function<QWidget *(QWidget *page)> &make, const RouteSettings &settings = {});
    void pushReplacement(QWidget *screen, const RouteSettings &settings = {});
    void pushAndRemoveAll(QWidget *screen, const RouteSettings &settings = {});

    // Pushes `screen` and completes when its page leaves the stack: with the
    // result of pop, or empty when the page is replaced, the stack cleared
    // or the navigator destroyed. Completion never waits on the page itself.
    QCoro::Task<QVariant> pushForResult(QWidget *screen, RouteSettings settings = {});

    // Back to the route below; does nothing on the first route.
    bool pop(const QVariant &result = {});
    bool canPop() const { return m_pages.size() > 1; }

    int depth() const { return static_cast<int>(m_pages.size()); }
    QWidget *currentScreen() const;
    RouteSettings currentRoute() const;
    QList<RouteSettings> routes() const;
    QList<QWidget *> screens() const;

    // The navigator and route page that hold `widget` (nearest up the parents).
    static Navigator *of(const QWidget *widget);
    static RoutePage *pageOf(const QWidget *widget);
    // The route of the page holding `widget`; nothing outside any navigator.
    static std::optional<RouteSettings> routeOf(const QWidget *widget);
    // Whether the page holding `widget` has a route below it.
    static bool hasRouteBelow(const QWidget *widget);
    // Whether the page holding `widget` is the top of its navigator's stack
    // (a home inside the first route counts as that route's page).
    static bool isTopmost(const QWidget *widget);

Q_SIGNALS:
    void routesChanged();
    // A screen left the stack by pop with its result.
    void popped(QWidget *screen, const QVariant &result);

public:
    ~Navigator() override;

    // The end of an awaited route (see pushForResult).
    struct RouteWait;

private:
    QWidget *build(const RouteSettings &settings);
    // Ends the wait on `page`, if any, with `result`.
    void finishWait(RoutePage *page, const QVariant &result);
    RoutePage *makePage(QWidget *screen, const RouteSettings &settings);
    void showTop();
    void discard(RoutePage *page);

    QStackedLayout *m_stack;
    QList<RoutePage *> m_pages;
    RouteBuilder m_builder;
    QHash<RoutePage *, std::shared_ptr<RouteWait>> m_waits;
};
