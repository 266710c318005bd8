/*
 * Keeps a stack of RoutePage widgets in a QStackedLayout and shows only the last one. Every push
 * wraps a screen in a page, appends it to m_pages and calls showTop(), which emits routesChanged.
 * A page that leaves the stack goes through discard(), which ends any awaited result, hides the
 * page and defers its deletion. pushForResult() pairs the pushed page with a RouteWait in m_waits;
 * pop(), discard() or the destructor finishes it and so resumes the waiting coroutine. Static
 * helpers find a widget's page and navigator by walking up its parents.
 */
#include "presentation/navigation/navigator.h"

#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

RoutePage::RoutePage(RouteSettings settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void RoutePage::setScreen(QWidget *screen)
{
    m_screen = screen;
    // Screens made by pushBuilt already have this page as parent, so only other screens are
    // reparented.
    if (screen->parentWidget() != this)
        screen->setParent(this);
    layout()->addWidget(screen);
    screen->show();
}

// The end of one awaited route: its result, and the coroutine waiting for
// it. Resumed from the event loop, so the waiter never runs inside the
// navigator's own bookkeeping.
struct Navigator::RouteWait {
    bool done = false;
    QVariant result;
    std::coroutine_handle<> waiter;

    void finish(QVariant value)
    {
        // A wait ends only once; a later value is ignored.
        if (done)
            return;
        done = true;
        result = std::move(value);
        if (waiter) {
            const auto handle = waiter;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

namespace {
struct RouteEnd {
    std::shared_ptr<Navigator::RouteWait> wait;
    // If the wait already ended before co_await, the coroutine goes on without suspending.
    bool await_ready() const noexcept { return wait->done; }
    // The stored handle is all finish() needs to resume the coroutine later.
    void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
    QVariant await_resume() const { return wait->result; }
};
} // namespace

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

QWidget *Navigator::build(const RouteSettings &settings)
{
    // With no builder, or a builder that returns null, a label with the route name is shown, so a
    // page never holds a null screen.
    QWidget *screen = m_builder ? m_builder(settings) : nullptr;
    if (!screen) {
        qCWarning(lcUi).noquote() << "No screen for route" << settings.name;
        screen = new QLabel(settings.name);
    }
    return screen;
}

RoutePage *Navigator::makePage(QWidget *screen, const RouteSettings &settings)
{
    auto *page = new RoutePage(settings, this);
    page->setScreen(screen);
    return page;
}

void Navigator::showTop()
{
    if (m_pages.isEmpty())
        return;
    RoutePage *top = m_pages.last();
    m_stack->setCurrentWidget(top);
    Q_EMIT routesChanged();
}

Navigator::~Navigator()
{
    // The waits are copied and the hash cleared before finishing, so no finish call meets a hash
    // that is being iterated; each waiter gets an empty result.
    const auto waits = m_waits;
    m_waits.clear();
    for (const auto &wait : waits)
        wait->finish({});
}

void Navigator::finishWait(RoutePage *page, const QVariant &result)
{
    if (const auto wait = m_waits.take(page))
        wait->finish(result);
}

void Navigator::discard(RoutePage *page)
{
    // A replaced or cleared page gives its waiter an empty result here; pop has already taken the
    // wait with its own result, so nothing is left.
    finishWait(page, {});
    m_stack->removeWidget(page);
    page->hide();
    // Deferred deletion lets a screen navigate from inside its own click handler.
    page->deleteLater();
}

QWidget *Navigator::pushNamed(const QString &name, const QVariantMap &arguments)
{
    const RouteSettings settings{name, arguments};
    QWidget *screen = build(settings);
    push(screen, settings);
    return screen;
}

QWidget *Navigator::pushReplacementNamed(const QString &name, const QVariantMap &arguments)
{
    const RouteSettings settings{name, arguments};
    QWidget *screen = build(settings);
    pushReplacement(screen, settings);
    return screen;
}

QWidget *Navigator::pushNamedAndRemoveAll(const QString &name, const QVariantMap &arguments)
{
    const RouteSettings settings{name, arguments};
    QWidget *screen = build(settings);
    pushAndRemoveAll(screen, settings);
    return screen;
}

void Navigator::push(QWidget *screen, const RouteSettings &settings)
{
    RoutePage *page = makePage(screen, settings);
    m_pages.append(page);
    m_stack->addWidget(page);
    showTop();
}

void Navigator::pushBuilt(const std::function<QWidget *(QWidget *page)> &make, const RouteSettings &settings)
{
    auto *page = new RoutePage(settings, this);
    page->setScreen(make(page));
    m_pages.append(page);
    m_stack->addWidget(page);
    showTop();
}

void Navigator::pushReplacement(QWidget *screen, const RouteSettings &settings)
{
    // The old page comes off the list before the new one is shown and is discarded only
    // afterwards; for example, [A, B] becomes [A, C] and B's waiter gets an empty result.
    RoutePage *old = m_pages.isEmpty() ? nullptr : m_pages.takeLast();
    RoutePage *page = makePage(screen, settings);
    m_pages.append(page);
    m_stack->addWidget(page);
    showTop();
    if (old)
        discard(old);
}

void Navigator::pushAndRemoveAll(QWidget *screen, const RouteSettings &settings)
{
    // The old pages are copied and the list cleared first, so the new page is the only entry when
    // showTop() runs.
    const QList<RoutePage *> old = m_pages;
    m_pages.clear();
    RoutePage *page = makePage(screen, settings);
    m_pages.append(page);
    m_stack->addWidget(page);
    showTop();
    for (RoutePage *p : old)
        discard(p);
}

bool Navigator::pop(const QVariant &result)
{
    // With one page or none, pop returns false and nothing changes.
    if (m_pages.size() <= 1)
        return false;
    RoutePage *old = m_pages.takeLast();
    showTop();
    // The screen is read before discard() so that the popped signal can still hand it out; its
    // deletion is deferred, so it is still alive for listeners.
    QWidget *screen = old->screen();
    finishWait(old, result);
    discard(old);
    Q_EMIT popped(screen, result);
    return true;
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget *screen, RouteSettings settings)
{
    push(screen, settings);
    auto wait = std::make_shared<RouteWait>();
    // Registered after push(), so the last page is the new one; keying by page lets pop() and
    // discard() find the wait.
    m_waits.insert(m_pages.last(), wait);
    RouteEnd end{wait};
    co_return co_await end;
}

QWidget *Navigator::currentScreen() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.last()->screen();
}

RouteSettings Navigator::currentRoute() const
{
    return m_pages.isEmpty() ? RouteSettings{} : m_pages.last()->settings();
}

QList<RouteSettings> Navigator::routes() const
{
    QList<RouteSettings> list;
    for (const RoutePage *page : m_pages)
        list.append(page->settings());
    return list;
}

QList<QWidget *> Navigator::screens() const
{
    QList<QWidget *> list;
    for (const RoutePage *page : m_pages)
        list.append(page->screen());
    return list;
}

RoutePage *Navigator::pageOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<RoutePage *>(const_cast<QWidget *>(w)))
            return page;
    }
    return nullptr;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

std::optional<RouteSettings> Navigator::routeOf(const QWidget *widget)
{
    if (const RoutePage *page = pageOf(widget))
        return page->settings();
    return std::nullopt;
}

bool Navigator::hasRouteBelow(const QWidget *widget)
{
    RoutePage *page = pageOf(widget);
    if (!page)
        return false;
    const Navigator *nav = of(page);
    if (!nav)
        return false;
    // Index 0 is the first route, and -1 means the page is no longer in this navigator's list;
    // both give false.
    const qsizetype index = nav->m_pages.indexOf(page);
    return index > 0;
}

bool Navigator::isTopmost(const QWidget *widget)
{
    RoutePage *page = pageOf(widget);
    const Navigator *nav = page ? of(page) : nullptr;
    // A page already taken off the stack but not yet deleted is not topmost.
    return nav && !nav->m_pages.isEmpty() && nav->m_pages.last() == page;
}
