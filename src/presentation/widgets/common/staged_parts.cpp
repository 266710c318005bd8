#include "presentation/widgets/common/staged_parts.h"

#include "presentation/widgets/common/tab_chain.h"

#include <QAbstractEventDispatcher>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QSizePolicy>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>

namespace {

// The pause before the next part: about a frame, so that what the window
// does after a part joined (laying the page out, drawing) has ended and the
// GUI thread waits for events before the next one.
constexpr int kPauseMs = 16;
// A pause that ends this much later than asked was spent working, not
// waiting: it starts again.
constexpr int kLateMs = 6;

bool g_enabled = false;

struct Waiting {
    QPointer<QWidget> host; // the column's widget
    QPointer<QBoxLayout> slot; // the part's place in the column
    QPointer<QWidget> part;
    QPointer<QWidget> shelf; // holds the part, never shown, so it is not polished meanwhile
    StagedParts::Maker make; // instead of `part`: builds it in its turn
};

class Stager : public QObject {
public:
    explicit Stager(QObject *parent)
        : QObject(parent)
    {
        m_pause.setSingleShot(true);
        m_pause.setTimerType(Qt::PreciseTimer);
        m_pause.setInterval(kPauseMs);
        connect(&m_pause, &QTimer::timeout, this, &Stager::joinOne);
    }

    void startPause()
    {
        m_pause.start();
        m_paused.start();
    }

    static Stager &instance()
    {
        static QPointer<Stager> stager;
        if (!stager)
            stager = new Stager(QCoreApplication::instance());
        return *stager;
    }

    void push(Waiting waiting)
    {
        QWidget *host = waiting.host;
        if (!m_hosts.contains(host)) {
            m_hosts.insert(host);
            host->installEventFilter(this);
            connect(host, &QObject::destroyed, this, [this, host] {
                m_hosts.remove(host);
                m_drawn.remove(host);
            });
        }
        m_waiting.push_back(std::move(waiting));
        if (!m_blocking) {
            if (auto *dispatcher = QAbstractEventDispatcher::instance())
                m_blocking = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Stager::aboutToBlock);
        }
    }

    int slotIndex(QBoxLayout *column, QWidget *part) const
    {
        for (const Waiting &w : m_waiting) {
            if (w.part == part && w.slot)
                return column->indexOf(w.slot.data());
        }
        return -1;
    }

    bool isSettled(bool onScreen)
    {
        dropGone();
        return std::none_of(m_waiting.begin(), m_waiting.end(),
                            [onScreen](const Waiting &w) { return !onScreen || w.host->isVisible(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A page's parts are on screen: the next may follow a pause after
        // the drawing.
        if (event->type() == QEvent::Paint && m_hosts.contains(watched)) {
            m_drawn.insert(watched);
            startPause();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Parts whose page has gone went with it; a part deleted while it
    // waited (replaced) leaves its shelf to be deleted here.
    void dropGone()
    {
        std::erase_if(m_waiting, [](const Waiting &w) {
            if (w.host && w.slot && (w.part || w.make))
                return false;
            delete w.shelf.data();
            return true;
        });
    }

    // The first part whose page is on screen, once its column has been
    // drawn (or, should no paint reach the column, seen on screen a pause
    // before). Parts join in the order they were added, which is also the
    // order the keyboard's Tab takes through them.
    std::deque<Waiting>::iterator next()
    {
        const auto first = std::find_if(m_waiting.begin(), m_waiting.end(),
                                        [](const Waiting &w) { return w.host->isVisible(); });
        return first != m_waiting.end() && m_drawn.contains(first->host.data()) ? first : m_waiting.end();
    }

    bool seeVisibleHosts()
    {
        bool any = false;
        for (const Waiting &w : m_waiting) {
            if (w.host->isVisible() && !m_drawn.contains(w.host.data())) {
                m_drawn.insert(w.host.data());
                any = true;
            }
        }
        return any;
    }

    void aboutToBlock()
    {
        dropGone();
        if (m_waiting.empty()) {
            disconnect(m_blocking);
            m_blocking = {};
            for (QObject *host : std::as_const(m_hosts))
                host->removeEventFilter(this);
            m_hosts.clear();
            m_drawn.clear();
            return;
        }
        if (!m_pause.isActive()
            && std::any_of(m_waiting.begin(), m_waiting.end(), [](const Waiting &w) { return w.host->isVisible(); }))
            startPause();
    }

    void joinOne()
    {
        dropGone();
        if (m_paused.elapsed() > kPauseMs + kLateMs) {
            startPause();
            return;
        }
        const auto it = next();
        if (it == m_waiting.end()) {
            if (seeVisibleHosts())
                startPause();
            return;
        }
        Waiting w = std::move(*it);
        m_waiting.erase(it);
        if (w.make)
            w.part = w.make();
        if (!w.part)
            return;
        const bool shows =
            w.host->isVisible() && !(w.part->isHidden() && w.part->testAttribute(Qt::WA_WState_ExplicitShowHide));
        const auto join = [&w] {
            w.slot->addWidget(w.part);
            TabChain::placeAt(w.slot, 0, w.part);
        };
        if (!shows) {
            join();
        } else {
            // The part's room is made first, hidden, from the scrolling page
            // down; then it shows. Shown at once, Qt would lay its column out
            // in the column's old height first and stretch it back after,
            // moving and redrawing everything on screen above the part.
            const QSizePolicy kept = w.part->sizePolicy();
            QSizePolicy held = kept;
            held.setRetainSizeWhenHidden(true);
            w.part->setSizePolicy(held);
            w.part->hide();
            join();
            makeRoom(w.host);
            // Shown now rather than in a queued call, so that its polish falls
            // in this turn, alone.
            w.part->show();
            w.part->setSizePolicy(kept);
        }
        delete w.shelf.data();
    }

    // Lays out `host` and its ancestors again from the top: the scrolling
    // page they are in takes its new size first, then each column inside it.
    static void makeRoom(QWidget *host)
    {
        for (QWidget *w = host; w && !w->isWindow(); w = w->parentWidget()) {
            if (QLayout *layout = w->layout())
                layout->invalidate();
            w->updateGeometry();
            QWidget *viewport = w->parentWidget();
            auto *area = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
            if (area && area->viewport() == viewport && area->widget() == w) {
                QEvent request(QEvent::LayoutRequest);
                QCoreApplication::sendEvent(area, &request);
                return;
            }
        }
    }

    std::deque<Waiting> m_waiting;
    QSet<QObject *> m_hosts;
    QSet<QObject *> m_drawn;
    QTimer m_pause;
    QElapsedTimer m_paused;
    QMetaObject::Connection m_blocking;
};

} // namespace

void StagedParts::setEnabled(bool on) { g_enabled = on; }

bool StagedParts::isEnabled() { return g_enabled; }

void StagedParts::add(QBoxLayout *column, QWidget *part) { insert(column, -1, part); }

void StagedParts::insert(QBoxLayout *column, int index, QWidget *part)
{
    QWidget *host = column->parentWidget();
    if (!g_enabled || !host || !QCoreApplication::instance()) {
        column->insertWidget(index, part);
        return;
    }
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->insertLayout(index, slot);
    auto *shelf = new QWidget;
    part->setParent(shelf);
    // A page closed before its part joined takes the part with it.
    QObject::connect(host, &QObject::destroyed, shelf, [shelf] { delete shelf; });
    Waiting waiting;
    waiting.host = host;
    waiting.slot = slot;
    waiting.part = part;
    waiting.shelf = shelf;
    Stager::instance().push(std::move(waiting));
}

void StagedParts::addInside(QBoxLayout *column, MakerInside make)
{
    add(column, [make = std::move(make), widget = column->parentWidget()] { return make(widget); });
}

void StagedParts::add(QBoxLayout *column, Maker make)
{
    QWidget *host = column->parentWidget();
    if (!g_enabled || !host || !QCoreApplication::instance()) {
        column->addWidget(make());
        return;
    }
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addLayout(slot);
    Waiting waiting;
    waiting.host = host;
    waiting.slot = slot;
    waiting.make = std::move(make);
    Stager::instance().push(std::move(waiting));
}

int StagedParts::indexOf(QBoxLayout *column, QWidget *part)
{
    const int direct = column->indexOf(part);
    if (direct >= 0 || !g_enabled)
        return direct;
    for (int i = 0; i < column->count(); ++i) {
        QLayout *slot = column->itemAt(i)->layout();
        if (slot && slot->indexOf(part) >= 0)
            return i;
    }
    return Stager::instance().slotIndex(column, part);
}

bool StagedParts::isSettled() { return !QCoreApplication::instance() || Stager::instance().isSettled(false); }

bool StagedParts::isSettledOnScreen()
{
    return !QCoreApplication::instance() || Stager::instance().isSettled(true);
}
