#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

class MessageBarWidget;
class QToolButton;
class TopNoticeWidget;

struct DialogOptions {
    // Esc closes the dialog (with an empty result).
    bool dismissible = true;
    // A click on the scrim closes it too, by the same rule as Esc: never
    // while the dialog is not dismissible.
    bool barrierDismissible = false;
    // Space between the panel's card and its content.
    int padding = 24;
    // Card width; none takes the panel's own width.
    std::optional<int> width;
    // Card size as a share of the window's (0.8 = 80 %), kept when the
    // window is resized; they win over `width`.
    std::optional<qreal> widthFraction;
    std::optional<qreal> heightFraction;
};

// Everything of the main window that floats above the screens, in layers:
// in-window dialogs < movable preview windows < message bars and the top
// notice < tooltips. Native modal dialogs are not used for the product's
// dialogs: they would block the preview windows.
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    enum class Layer { Dialogs, Previews, MessageBars, Notices, Tooltips };

    explicit OverlayHost(QWidget *parent = nullptr);
    ~OverlayHost() override;

    // The widget below every layer (the application root). The previous one
    // is returned to the caller, still alive.
    QWidget *setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The host that shows `widget`; otherwise the most recently created host
    // still alive (for widgets not yet placed in a window).
    static OverlayHost *of(const QWidget *widget);

    // Places a widget (child of the host from now on) in a layer above the
    // content, keeping the layers in order. Dialog layers fill the host.
    void addToLayer(QWidget *widget, Layer layer);
    QList<QWidget *> widgetsInLayer(Layer layer) const;

    // Shows `panel` centred on a scrim and waits until it is closed with
    // closeDialog (or Esc where allowed, giving an empty result). The panel
    // is deleted after it closes. The task also ends (empty) if the host goes.
    QCoro::Task<QVariant> showDialog(QWidget *panel, DialogOptions options = {});
    // Closes the dialog that holds `widget` with `result`; false if none does.
    static bool closeDialog(const QWidget *widget, const QVariant &result = {});
    // Whether Esc and a click on the scrim may close the dialog that holds `widget`.
    static void setDialogDismissible(const QWidget *widget, bool dismissible);
    // What Esc and a click on the scrim do for the dialog of `panel` instead
    // of closing it at once: the panel's own Cancel, which may ask before
    // typed entries are lost. Kept by the panel; may be set before it is shown.
    static void setDialogLeave(QWidget *panel, std::function<void()> leave);
    int openDialogCount() const;
    // Closes every open dialog at once with an empty result, asking nothing
    // (a session ends).
    void closeAllDialogs();
    // Esc closes what is in front: the top preview window takes it first
    // (a widget of that layer that accepts the key press of Esc closes
    // itself). False when none took it; the dialogs below then may.
    bool passEscapeToPreviews();

    // The bottom message bar (one at a time: a new one replaces the current).
    MessageBarWidget *showMessageBar(const QString &text, const QColor &background,
                                     std::chrono::milliseconds duration, const QString &actionLabel = {},
                                     std::function<void()> action = {}, const QIcon &icon = {});
    MessageBarWidget *currentMessageBar() const { return m_messageBar; }

    // The top notice ("No internet connection").
    TopNoticeWidget *showTopNotice(const QString &text, const QColor &background, std::chrono::milliseconds duration);
    TopNoticeWidget *currentTopNotice() const { return m_topNotice; }

Q_SIGNALS:
    // A new bottom bar is on screen (it may be gone again by the time a
    // listener looks at the host).
    void messageBarShown(MessageBarWidget *bar);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restack();
    bool isInLayer(const QWidget *widget, Layer layer) const;
    void placeFloating();
    void forget(QWidget *widget);

    QPointer<QWidget> m_content;
    QList<std::pair<QPointer<QWidget>, Layer>> m_layered;
    QPointer<MessageBarWidget> m_messageBar;
    QPointer<TopNoticeWidget> m_topNotice;
};

// The bar at the bottom of the window: text (selectable), optional action.
class MessageBarWidget : public QWidget {
    Q_OBJECT
public:
    // `icon`, when given, leads the text (the floating check-circle bar).
    MessageBarWidget(const QString &text, const QColor &background, const QString &actionLabel,
                     std::function<void()> action, QWidget *parent = nullptr, const QIcon &icon = {});
    bool hasIcon() const { return m_hasIcon; }
    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    // How long the bar was asked to show (before any scaling of test time).
    std::chrono::milliseconds duration() const { return m_duration; }
    void dismiss();
    // An icon button right after the text (the copy icon of a claim number);
    // `accessibleName` is also its tooltip. The bar stays after a click.
    QToolButton *addIconAction(const QIcon &icon, const QString &accessibleName, std::function<void()> action);

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class OverlayHost;

    QString m_text;
    QColor m_background;
    std::chrono::milliseconds m_duration{0};
    bool m_dismissed = false;
    bool m_hasIcon = false;
};

// The notice at the top of the window.
class TopNoticeWidget : public QWidget {
    Q_OBJECT
public:
    TopNoticeWidget(const QString &text, const QColor &background, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_background;
};
