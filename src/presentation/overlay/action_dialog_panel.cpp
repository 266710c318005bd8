/*
 * Builds a dialog card from a title label, a content layout that callers fill, and a row of
 * buttons pushed to the right. present() hands the panel to the window's OverlayHost, awaits the
 * value that finish() passes through closeDialog, and then deletes the panel.
 */
#include "presentation/overlay/action_dialog_panel.h"

#include "presentation/theme/app_theme.h"
#include "core/utils/logging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ActionDialogPanel::ActionDialogPanel(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(title);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::DemiBold).applyTo(m_title);
    column->addWidget(m_title);

    m_content = new QVBoxLayout();
    m_content->setSpacing(8);
    column->addLayout(m_content);

    m_actions = new QWidget(this);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch comes first, so the buttons added later line up at the right end.
    row->addStretch(1);
    column->addWidget(m_actions);
}

QPushButton *ActionDialogPanel::addAction(const QString &label, Look look)
{
    auto *button = new QPushButton(label, m_actions);
    // The variant property picks the theme's look for the button; primary sets none and keeps the
    // plain filled button.
    switch (look) {
    case Look::text: button->setProperty("variant", QStringLiteral("text")); break;
    case Look::accent: button->setProperty("variant", QStringLiteral("accent")); break;
    case Look::danger: button->setProperty("variant", QStringLiteral("danger")); break;
    case Look::primary: break;
    case Look::success: button->setProperty("variant", QStringLiteral("success")); break;
    case Look::neutral: button->setProperty("variant", QStringLiteral("neutral")); break;
    case Look::warning: button->setProperty("variant", QStringLiteral("warning")); break;
    }
    button->setAutoDefault(false);
    m_actions->layout()->addWidget(button);
    return button;
}

void ActionDialogPanel::setInitialFocus(QWidget *widget)
{
    // The dialog layer focuses a focusable panel; the proxy hands that on.
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the panel passes through to `widget`.
    setFocusProxy(widget);
}

void ActionDialogPanel::finish(const QVariant &result) { OverlayHost::closeDialog(this, result); }

QCoro::Task<QVariant> ActionDialogPanel::present(QWidget *context, ActionDialogPanel *panel, DialogOptions options)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (!host) {
        qCWarning(lcUi).noquote() << "No window to show the dialog" << panel->windowTitle();
        // Nothing else owns the panel, so it is deleted here and the awaiting caller gets an empty
        // result.
        delete panel;
        co_return QVariant();
    }
    // The guard tells whether the panel was destroyed while it was shown, for example together
    // with its window.
    QPointer<ActionDialogPanel> shown(panel);
    QVariant result = co_await host->showDialog(panel, options);
    // The closed layer may still be waiting for its deferred deletion: take
    // the panel out now, so the layer's teardown never sees it destroyed.
    if (shown) {
        shown->hide();
        shown->setParent(nullptr);
        shown->deleteLater();
    }
    co_return result;
}
