#pragma once

#include "presentation/overlay/overlay_host.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The card of a small in-window dialog: a title, its content and a
// right-aligned row of actions. Shown through the overlay host, so it never
// blocks the preview windows the way a native modal dialog would.
class ActionDialogPanel : public QWidget {
    Q_OBJECT
public:
    // Button looks of the theme: "text" (flat), "accent" (orange), "danger"
    // (red), "success" (dark green), "neutral" (grey), "warning" (orange with
    // black text). `primary` is the plain filled button of the theme (blue).
    enum class Look { text, accent, danger, primary, success, neutral, warning };

    explicit ActionDialogPanel(const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QVBoxLayout *contentLayout() const { return m_content; }
    QPushButton *addAction(const QString &label, Look look = Look::text);
    // The control that takes the focus when the dialog opens.
    void setInitialFocus(QWidget *widget);
    // Closes the dialog showing this panel; the awaiting present() returns `result`.
    void finish(const QVariant &result = QVariant());

    // Shows `panel` in the window of `context` and waits until it closes
    // (Esc gives an empty result). The panel is deleted afterwards; without a
    // window to show it in, it is deleted at once and the result is empty.
    static QCoro::Task<QVariant> present(QWidget *context, ActionDialogPanel *panel, DialogOptions options = {});

private:
    QLabel *m_title;
    QVBoxLayout *m_content;
    QWidget *m_actions;
};
