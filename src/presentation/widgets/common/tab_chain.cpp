#include "presentation/widgets/common/tab_chain.h"

#include <QLayout>
#include <QList>
#include <QWidget>

#include <utility>

namespace {

// The last widget of `root`'s run in the focus chain: `root` and the
// descendants that follow it without a break. A widget made later inside
// `root` stands elsewhere until it is placed.
QWidget *runEnd(QWidget *root)
{
    QWidget *last = root;
    for (QWidget *next = root->nextInFocusChain(); next != root && root->isAncestorOf(next);
         next = next->nextInFocusChain())
        last = next;
    return last;
}

// The last widget, in layout order, that `item` holds directly or in its
// nested layouts; null for a spacer or an empty slot.
QWidget *lastWidgetOf(QLayoutItem *item)
{
    if (QWidget *widget = item->widget())
        return widget;
    if (QLayout *layout = item->layout()) {
        for (int i = layout->count() - 1; i >= 0; --i) {
            if (QWidget *widget = lastWidgetOf(layout->itemAt(i)))
                return widget;
        }
    }
    return nullptr;
}

bool find(QLayout *layout, const QWidget *widget, QLayout *&holder, int &index)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            holder = layout;
            index = i;
            return true;
        }
        if (QLayout *inner = item->layout(); inner && find(inner, widget, holder, index))
            return true;
    }
    return false;
}

// Where the run of the widget at `index` of `layout` goes: after the end of
// the run of what precedes it, looking outwards through the nested layouts.
QWidget *predecessor(QLayout *layout, int index)
{
    for (QLayout *at = layout; at;) {
        for (int i = index - 1; i >= 0; --i) {
            if (QWidget *before = lastWidgetOf(at->itemAt(i)))
                return runEnd(before);
        }
        auto *outer = qobject_cast<QLayout *>(at->parent());
        if (!outer)
            break;
        index = outer->indexOf(at);
        at = outer;
    }
    return layout->parentWidget();
}

// Moves `widget` and its run right after `after`.
void moveRun(QWidget *after, QWidget *widget)
{
    if (!after || after == widget || after->window() != widget->window() || after->nextInFocusChain() == widget)
        return;
    // Just joined, the widget's run is whole.
    QList<QWidget *> run{widget};
    for (QWidget *next = widget->nextInFocusChain(); next != widget && widget->isAncestorOf(next);
         next = next->nextInFocusChain())
        run << next;

    // Qt moves only widgets that take focus, and moves a widget whose focus
    // goes to another (a picker's button, a scroll area's viewport) by its
    // proxy instead. The whole run moves, each widget where it stands, so
    // that what joins next finds this run's end: for the move, proxies are
    // set aside and widgets that take no focus lend a policy.
    QList<std::pair<QWidget *, QWidget *>> proxies;
    QList<QWidget *> lent;
    QList<QWidget *> moved = run;
    moved.prepend(after);
    for (QWidget *w : std::as_const(moved)) {
        if (QWidget *proxy = w->focusProxy()) {
            proxies.append(std::make_pair(w, proxy));
            w->setFocusProxy(nullptr);
        }
    }
    for (QWidget *w : std::as_const(moved)) {
        if (w->focusPolicy() == Qt::NoFocus) {
            w->setFocusPolicy(Qt::TabFocus);
            lent << w;
        }
    }
    for (QWidget *w : std::as_const(run)) {
        QWidget::setTabOrder(after, w);
        after = w;
    }
    for (QWidget *w : std::as_const(lent))
        w->setFocusPolicy(Qt::NoFocus);
    for (const auto &[w, proxy] : std::as_const(proxies))
        w->setFocusProxy(proxy);
}

} // namespace

void TabChain::placeAt(QLayout *layout, int index, QWidget *widget) { moveRun(predecessor(layout, index), widget); }

void TabChain::place(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    QLayout *holder = nullptr;
    int index = -1;
    if (parent && parent->layout() && find(parent->layout(), widget, holder, index))
        placeAt(holder, index, widget);
}

void TabChain::placeAll(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *drawn = layout->itemAt(i)->widget())
            placeAt(layout, i, drawn);
    }
}

void TabChain::placeAfter(QWidget *before, QWidget *widget)
{
    if (before)
        moveRun(runEnd(before), widget);
}
