/*
 * Stacks what floats over the window on one host widget: the content at the bottom, then dialogs,
 * previews, message bars, the top notice and tooltips, reordered by restack after each addition. A
 * dialog is a DialogLayer scrim holding the panel in a card. showDialog's coroutine waits on a
 * DialogState shared with the layer, and the first of close, the panel's destruction, the layer's
 * deletion or the host's deletion finishes it. Esc reaches the top preview first, then the dialog,
 * whose leave prefers the panel's LeaveHook. A static list of live hosts serves widgets that are
 * in no window yet.
 */
#include "presentation/overlay/overlay_host.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "platform/clock.h"
#include "presentation/widgets/common/selectable_text.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the live hosts in creation order; a host removes itself on deletion, and of() takes the
// last entry as its fallback.
QList<QPointer<OverlayHost>> &hosts()
{
    static QList<QPointer<OverlayHost>> list;
    return list;
}

// Completion of one in-window dialog; the awaiting coroutine parks here.
struct DialogState {
    bool finished = false;
    QVariant result;
    std::coroutine_handle<> waiter;

    // Only the first call counts: later ones return at once, so the result is never replaced and
    // the coroutine resumes once. If it comes before the co_await, await_ready sees finished and
    // showDialog never suspends.
    void finish(const QVariant &value, bool resumeNow)
    {
        if (finished)
            return;
        finished = true;
        result = value;
        if (!waiter)
            return;
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        // True only from the layer's and the host's destructors, where the resume runs before the
        // teardown goes on; close passes false.
        if (resumeNow) {
            handle.resume();
        } else {
            // Not from inside the event handler that closed the dialog.
            QMetaObject::invokeMethod(qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Holds the state by shared_ptr; showDialog reads the result from it once resumed.
struct DialogAwaiter {
    std::shared_ptr<DialogState> state;
    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

// A panel's own way out of its dialog, kept as a child of the panel.
class LeaveHook : public QObject {
public:
    LeaveHook(std::function<void()> leave, QObject *panel)
        : QObject(panel)
        , leave(std::move(leave))
    {
    }
    // A hook is the panel's own child, so only direct children are searched; the first one found
    // wins.
    static LeaveHook *of(const QObject *panel)
    {
        if (!panel)
            return nullptr;
        for (QObject *child : panel->children()) {
            if (auto *hook = dynamic_cast<LeaveHook *>(child))
                return hook;
        }
        return nullptr;
    }
    std::function<void()> leave;
};

// The scrim over the whole window with the dialog's card in its centre.
class DialogLayer : public QWidget {
public:
    DialogLayer(QWidget *panel, const DialogOptions &options, std::shared_ptr<DialogState> state, QWidget *parent)
        : QWidget(parent)
        , m_state(std::move(state))
        , m_dismissible(options.dismissible)
        , m_barrierDismissible(options.barrierDismissible)
        , m_widthFraction(options.widthFraction)
        , m_heightFraction(options.heightFraction)
    {
        // Clicks on the scrim stop here instead of reaching the host. StrongFocus lets the layer
        // hold the keyboard itself, so Esc arrives even when the panel has no focusable control.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        ContainerStyle::Options card;
        card.padding = QMargins(options.padding, options.padding, options.padding, options.padding);
        if (!options.widthFraction)
            card.width = options.width;
        card.blurRadius = 24;
        card.spreadRadius = 2;
        m_card = new ContainerStyle(panel, card, this);
        m_panel = panel;
        m_panel->installEventFilter(this);
        // A panel destroyed while its dialog is open closes the dialog with an empty result,
        // resuming the waiter by a queued call.
        connect(panel, &QObject::destroyed, this, [this] {
            if (!m_state->finished)
                close(QVariant(), false);
        });
        setAccessibleName(panel->accessibleName().isEmpty() ? panel->windowTitle() : panel->accessibleName());
        // Where the keyboard was before the dialog: it goes back there on close.
        m_returnFocus = QApplication::focusWidget();
    }

    ~DialogLayer() override
    {
        // The panel goes with the layer's children; that is not a close.
        if (m_panel)
            disconnect(m_panel, nullptr, this, nullptr);
        // A layer deleted without close, as in the host's teardown, still ends the wait with an
        // empty result; after close this call does nothing.
        m_state->finish(QVariant(), true);
    }

    void close(const QVariant &result, bool resumeNow)
    {
        // Closing is one-way: a second close, Esc or scrim click after this one changes nothing,
        // and the first result stands.
        if (m_closing)
            return;
        m_closing = true;
        // Hidden before focus goes back; a former focus widget that was since deleted, hidden or
        // disabled is skipped.
        hide();
        if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
            m_returnFocus->setFocus(Qt::OtherFocusReason);
        // Deleted later, not now, because close runs inside the layer's own event handlers (Esc,
        // scrim click); the waiter likewise resumes by a queued call.
        deleteLater();
        m_state->finish(result, resumeNow);
    }

    bool isClosing() const { return m_closing; }
    void setDismissible(bool on) { m_dismissible = on; }

    // Esc and a click on the scrim: one rule, the dialog's own way out
    // where it has one.
    void leave()
    {
        // A non-dismissible or closing layer ignores Esc and scrim clicks. With a hook the panel
        // decides, and it may close later through closeDialog; otherwise the dialog closes empty.
        if (!m_dismissible || m_closing)
            return;
        if (const LeaveHook *hook = LeaveHook::of(m_panel))
            hook->leave();
        else
            close(QVariant(), false);
    }
    const std::shared_ptr<DialogState> &state() const { return m_state; }

    // Example: a 1000×800 layer with widthFraction 0.6 gives w = 600. A card height of 900 for
    // that width is capped to 800, so the card sits at (200, 0).
    void placeCard()
    {
        const QSize hint = m_card->sizeHint();
        const int w = m_widthFraction ? qRound(width() * *m_widthFraction) : std::min(hint.width(), width());
        const int fitted = m_card->hasHeightForWidth() ? m_card->heightForWidth(w) : hint.height();
        const int h = m_heightFraction ? qRound(height() * *m_heightFraction) : std::min(fitted, height());
        m_card->setGeometry((width() - w) / 2, (height() - h) / 2, w, std::max(h, 0));
    }

    void focusPanel()
    {
        // The first control of the panel that takes Tab focus, else the
        // layer itself (so Esc still reaches it).
        if (m_panel) {
            QWidget *w = m_panel;
            do {
                // The walk starts at the panel and stops at the first widget outside it or when
                // the chain wraps back. Visibility is checked against the panel, so controls in
                // hidden subtrees are skipped.
                if (w != m_panel && !m_panel->isAncestorOf(w))
                    break;
                if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_panel)) {
                    w->setFocus(Qt::TabFocusReason);
                    return;
                }
                w = w->nextInFocusChain();
            } while (w && w != m_panel);
        }
        setFocus(Qt::OtherFocusReason);
    }

protected:
    // Tab and Shift+Tab go round the dialog's own controls: the screen behind
    // the scrim is out of reach while the dialog is open.
    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget *> chain;
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible())
                chain << w;
        }
        if (chain.isEmpty())
            return true;
        const qsizetype at = chain.indexOf(QApplication::focusWidget());
        const qsizetype count = chain.size();
        // Example with 3 controls: Tab from index 2 gives (2+1)%3 = 0, and Shift+Tab from 0 gives
        // (0+2)%3 = 2. Focus outside the chain goes to the first or last control.
        const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
        chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    void resizeEvent(QResizeEvent *) override { placeCard(); }
    void showEvent(QShowEvent *) override
    {
        placeCard();
        QTimer::singleShot(0, this, [this] { focusPanel(); });
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            // The parent is the host, set by addToLayer. A preview that accepts Esc keeps it from
            // the dialog, and Esc is accepted either way, so it never travels further.
            auto *host = qobject_cast<OverlayHost *>(parentWidget());
            if (!host || !host->passEscapeToPreviews())
                leave();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a press outside the card leaves, and only with barrierDismissible; every press is
        // accepted, so none reaches the screens behind.
        if (!m_card->geometry().contains(event->position().toPoint()) && m_barrierDismissible)
            leave();
        event->accept();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The panel may change size after it is shown (a message appears).
        if (watched == m_panel && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { placeCard(); });
        return QWidget::eventFilter(watched, event);
    }

private:
    std::shared_ptr<DialogState> m_state;
    ContainerStyle *m_card = nullptr;
    QPointer<QWidget> m_panel;
    bool m_dismissible;
    bool m_barrierDismissible;
    std::optional<qreal> m_widthFraction;
    std::optional<qreal> m_heightFraction;
    bool m_closing = false;
    QPointer<QWidget> m_returnFocus;
};

// Walks up from the widget itself, so the panel, any control inside it or the layer finds the
// innermost enclosing layer; returns null for widgets in no dialog.
DialogLayer *dialogLayerOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *layer = dynamic_cast<DialogLayer *>(const_cast<QWidget *>(w)))
            return layer;
    }
    return nullptr;
}

} // namespace

OverlayHost::OverlayHost(QWidget *parent)
    : QWidget(parent)
{
    hosts().append(this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::page());
    setPalette(p);
}

OverlayHost::~OverlayHost()
{
    // End every waiting dialog while the screens that wait are still whole.
    for (const auto &[widget, layer] : m_layered) {
        if (auto *dialog = dynamic_cast<DialogLayer *>(widget.data()))
            dialog->state()->finish(QVariant(), true);
    }
    hosts().removeAll(this);
    hosts().removeAll(nullptr);
}

QWidget *OverlayHost::setContent(QWidget *content)
{
    // The previous content is neither hidden, moved nor unparented here, and passing null only
    // clears the slot. The QPointer yields null if the old content was already deleted.
    QWidget *previous = m_content;
    m_content = content;
    if (content) {
        // A content built in place is not moved: moving a styled tree
        // restyles every widget in it.
        if (content->parentWidget() != this)
            content->setParent(this);
        content->setGeometry(rect());
        content->show();
        content->lower();
    }
    restack();
    return previous;
}

OverlayHost *OverlayHost::of(const QWidget *widget)
{
    // The nearest host among the widget and its parents wins. Dead entries are pruned before the
    // fallback, and null comes back only when no host is alive.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<OverlayHost *>(const_cast<QWidget *>(w)))
            return host;
    }
    auto &list = hosts();
    list.removeAll(nullptr);
    return list.isEmpty() ? nullptr : list.last().data();
}

void OverlayHost::addToLayer(QWidget *widget, Layer layer)
{
    // forget runs first, so adding a widget that is already listed moves it to this layer instead
    // of listing it twice; dead entries go too.
    forget(widget);
    widget->setParent(this);
    m_layered.append({widget, layer});
    if (layer == Layer::Dialogs)
        widget->setGeometry(rect());
    if (layer == Layer::Previews)
        widget->installEventFilter(this);
    widget->show();
    restack();
}

bool OverlayHost::isInLayer(const QWidget *widget, Layer layer) const
{
    return std::any_of(m_layered.cbegin(), m_layered.cend(),
                       [widget, layer](const auto &e) { return e.first == widget && e.second == layer; });
}

bool OverlayHost::passEscapeToPreviews()
{
    // The last child is the top of the stack.
    const QObjectList stack = children();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        auto *widget = qobject_cast<QWidget *>(*it);
        if (!widget || widget->isHidden() || !isInLayer(widget, Layer::Previews))
            continue;
        // Straight to the window, not up to the host behind it.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Calling event() directly also skips the preview's event filters; isAccepted then holds
        // what its handlers left.
        static_cast<QObject *>(widget)->event(&escape);
        return escape.isAccepted();
    }
    return false;
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    // A preview window that goes while it holds the keyboard hands it to
    // the dialog in front, not to the screen behind the scrim.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only preview windows carry this filter. On Hide while focus is inside, the topmost visible
    // dialog that is not closing takes the keyboard. With none, nothing is moved, and the event is
    // never consumed.
    if (event->type() == QEvent::Hide && widget && widget->isAncestorOf(QApplication::focusWidget())) {
        const QObjectList stack = children();
        for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
            auto *dialog = dynamic_cast<DialogLayer *>(*it);
            if (dialog && !dialog->isClosing() && !dialog->isHidden()) {
                dialog->focusPanel();
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget *> OverlayHost::widgetsInLayer(Layer layer) const
{
    QList<QWidget *> list;
    for (const auto &[widget, l] : m_layered) {
        if (widget && l == layer && !widget->isHidden())
            list.append(widget);
    }
    return list;
}

void OverlayHost::forget(QWidget *widget)
{
    m_layered.removeIf([widget](const auto &e) { return e.first.isNull() || e.first == widget; });
}

// Raising layer by layer, in order, leaves tooltips on top; within one layer the widget added last
// ends up highest.
void OverlayHost::restack()
{
    if (m_content)
        m_content->lower();
    for (Layer layer : {Layer::Dialogs, Layer::Previews, Layer::MessageBars, Layer::Notices, Layer::Tooltips}) {
        for (const auto &[widget, l] : m_layered) {
            if (widget && l == layer)
                widget->raise();
        }
    }
}

void OverlayHost::placeFloating()
{
    // Example on an 800-wide host: the bar is min(800 − 32, 680) = 680 wide at x = 60; on a
    // 500-wide host it is 468 wide at x = 16. Its height is what the wrapped text needs, at least
    // 48.
    const int margin = 16;
    if (m_messageBar) {
        const int w = std::max(0, std::min(width() - 2 * margin, 680));
        m_messageBar->setFixedWidth(w);
        QLayout *layout = m_messageBar->layout();
        const int h = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                                            : m_messageBar->sizeHint().height();
        m_messageBar->setFixedHeight(std::max(h, 48));
        m_messageBar->move((width() - w) / 2, height() - m_messageBar->height() - margin);
    }
    if (m_topNotice) {
        m_topNotice->adjustSize();
        const int w = std::min(m_topNotice->sizeHint().width(), width() - 2 * margin);
        m_topNotice->resize(w, m_topNotice->sizeHint().height());
        m_topNotice->move((width() - w) / 2, margin);
    }
}

void OverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    for (const auto &[widget, layer] : m_layered) {
        if (widget && layer == Layer::Dialogs)
            widget->setGeometry(rect());
        // Example: shrinking to 800 wide with a 300-wide preview at x = 700 moves it to 800 − 300
        // = 500; a preview wider than the host goes to 0.
        if (widget && layer == Layer::Previews) {
            // Keep moved windows reachable after the window shrinks.
            QRect g = widget->geometry();
            g.moveLeft(std::clamp(g.left(), 0, std::max(0, width() - g.width())));
            g.moveTop(std::clamp(g.top(), 0, std::max(0, height() - g.height())));
            widget->setGeometry(g);
        }
    }
    placeFloating();
}

QCoro::Task<QVariant> OverlayHost::showDialog(QWidget *panel, DialogOptions options)
{
    // The state is shared by the layer and this coroutine, so the result outlives the layer, which
    // deletes itself after close.
    auto state = std::make_shared<DialogState>();
    auto *layer = new DialogLayer(panel, options, state, this);
    addToLayer(layer, Layer::Dialogs);
    layer->setFocus(Qt::OtherFocusReason);
    DialogAwaiter awaiter{state};
    co_await awaiter;
    co_return state->result;
}

bool OverlayHost::closeDialog(const QWidget *widget, const QVariant &result)
{
    DialogLayer *layer = dialogLayerOf(widget);
    // A layer that is already closing refuses, so a second close cannot replace the first result;
    // the waiter resumes by a queued call.
    if (!layer || layer->isClosing())
        return false;
    layer->close(result, false);
    return true;
}

void OverlayHost::setDialogDismissible(const QWidget *widget, bool dismissible)
{
    if (DialogLayer *layer = dialogLayerOf(widget))
        layer->setDismissible(dismissible);
}

void OverlayHost::setDialogLeave(QWidget *panel, std::function<void()> leave)
{
    if (!panel)
        return;
    // The panel keeps one hook: a second call replaces its function rather than adding another.
    if (LeaveHook *hook = LeaveHook::of(panel))
        hook->leave = std::move(leave);
    else
        new LeaveHook(std::move(leave), panel);
}

int OverlayHost::openDialogCount() const
{
    int count = 0;
    for (const auto &[widget, layer] : m_layered) {
        auto *dialog = dynamic_cast<DialogLayer *>(widget.data());
        if (dialog && !dialog->isClosing())
            ++count;
    }
    return count;
}

void OverlayHost::closeAllDialogs()
{
    // Closing hides and deletes later, so the list is not changed underneath.
    const auto layered = m_layered;
    for (const auto &[widget, layer] : layered) {
        auto *dialog = dynamic_cast<DialogLayer *>(widget.data());
        // close is called directly, so dismissible flags and LeaveHooks are not consulted.
        if (dialog && !dialog->isClosing())
            dialog->close(QVariant(), false);
    }
}

MessageBarWidget *OverlayHost::showMessageBar(const QString &text, const QColor &background,
                                              std::chrono::milliseconds duration, const QString &actionLabel,
                                              std::function<void()> action, const QIcon &icon)
{
    // The current bar is dismissed, so its dismissed signal fires before the new bar exists.
    if (m_messageBar)
        m_messageBar->dismiss();
    auto *bar = new MessageBarWidget(text, background, actionLabel, std::move(action), this, icon);
    bar->m_duration = duration;
    m_messageBar = bar;
    addToLayer(bar, Layer::MessageBars);
    placeFloating();
    // The timer is the bar's child, so it dies with the bar; a timeout after an action already
    // dismissed the bar does nothing.
    auto *timer = new QTimer(bar);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, bar, &MessageBarWidget::dismiss);
    timer->start(Clock::intervalMs(duration));
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(bar, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    Q_EMIT messageBarShown(bar);
    return bar;
}

TopNoticeWidget *OverlayHost::showTopNotice(const QString &text, const QColor &background,
                                            std::chrono::milliseconds duration)
{
    if (m_topNotice) {
        m_topNotice->hide();
        m_topNotice->deleteLater();
    }
    auto *notice = new TopNoticeWidget(text, background, this);
    m_topNotice = notice;
    addToLayer(notice, Layer::Notices);
    placeFloating();
    QTimer::singleShot(Clock::intervalMs(duration), notice, [notice] {
        notice->hide();
        notice->deleteLater();
    });
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    return notice;
}

MessageBarWidget::MessageBarWidget(const QString &text, const QColor &background, const QString &actionLabel,
                                   std::function<void()> action, QWidget *parent, const QIcon &icon)
    : QWidget(parent)
    , m_text(text)
    , m_background(background)
    , m_hasIcon(!icon.isNull())
{
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("Message"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(12);
    if (!icon.isNull()) {
        auto *leading = new QLabel();
        leading->setPixmap(icon.pixmap(20, 20));
        leading->setAccessibleName(QStringLiteral("Success"));
        layout->addWidget(leading, 0, Qt::AlignVCenter);
    }
    // Word wrap plus the Expanding policy is what lets placeFloating grow the bar's height for
    // long text.
    auto *label = new SelectableTextWidget(text);
    label->setSelectionColor(QColor(255, 255, 255, 90));
    TextStyle style = AppTheme::textStyle(TextRole::bodyMedium).withColor(Qt::white).withWeight(QFont::Medium);
    style.applyTo(label);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    // With a label, a click runs the action, if any, then dismisses the bar. Without one the
    // action is dropped, and 8 pixels of spacing end the row.
    if (!actionLabel.isEmpty()) {
        auto *button = new QPushButton(actionLabel);
        button->setProperty("variant", "text");
        button->setStyleSheet(QStringLiteral("QPushButton { color: #FFFFFF; font-weight: 600; }"
                                             "QPushButton:hover { background-color: rgba(255,255,255,30); }"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
            if (action)
                action();
            dismiss();
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
    } else {
        layout->addSpacing(8);
    }
}

void MessageBarWidget::dismiss()
{
    // Dismisses only once. The signal is sent after deleteLater, so listeners still see a live
    // widget until the event loop deletes it.
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    deleteLater();
    Q_EMIT dismissed();
}

QToolButton *MessageBarWidget::addIconAction(const QIcon &icon, const QString &accessibleName,
                                            std::function<void()> action)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    auto *button = new QToolButton(this);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(accessibleName);
    button->setAccessibleName(accessibleName);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px; }"
                                         "QToolButton:hover { background-color: rgba(255,255,255,30); border-radius: 4px; }"));
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // Right after the text, before any text action.
    const int textAt = row->indexOf(findChild<SelectableTextWidget *>());
    // Example: with a leading icon the row is icon, text, action, so the text sits at 1 and the
    // button goes in at 2; without the icon it goes in at 1.
    row->insertWidget(textAt + 1, button, 0, Qt::AlignVCenter);
    return button;
}

void MessageBarWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A soft edge under the bar, then the bar.
    p.setBrush(QColor(0, 0, 0, 30));
    // The shadow is the full rect moved down 2 pixels and the bar is the rect less 2 at the
    // bottom, so a 2-pixel strip shows below.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 8, 8);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 8, 8);
}

TopNoticeWidget::TopNoticeWidget(const QString &text, const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_background(background)
{
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("Notice"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    auto *label = new QLabel(text);
    AppTheme::textStyle(TextRole::titleMedium).withColor(Qt::white).withWeight(QFont::DemiBold).applyTo(label);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void TopNoticeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 8, 8);
    p.setBrush(m_background);
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 8, 8);
}
