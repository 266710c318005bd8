#include "presentation/widgets/claim/claim_action_row.h"

#include "core/utils/logging.h"
#include "data/services/role_based_auth.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

ClaimActionRow::ClaimActionRow(QList<QPushButton *> buttons, QWidget *parent)
    : QWidget(parent)
    , m_buttons(std::move(buttons))
    , m_check([] { return RoleBasedAuth::canCloseClaims(); })
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    for (QPushButton *button : std::as_const(m_buttons)) {
        layout->addWidget(button);
        button->setVisible(false);
    }
}

void ClaimActionRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_askedOnce)
        recheck();
}

void ClaimActionRow::recheck()
{
    m_askedOnce = true;
    auto task = ask();
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<> ClaimActionRow::ask()
{
    QPointer<ClaimActionRow> self(this);
    const int ticket = ++m_asking;
    bool allowed = false;
    try {
        auto check = m_check;
        allowed = co_await check();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Close permission check failed:" << e.what();
        allowed = false;
    }
    // Only the latest question decides.
    if (!self || ticket != m_asking)
        co_return;
    apply(allowed);
}

void ClaimActionRow::apply(bool allowed)
{
    m_allowed = allowed;
    for (QPushButton *button : std::as_const(m_buttons))
        button->setVisible(allowed);
}
