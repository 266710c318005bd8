/*
 * Shows its buttons only after a close-claims permission check says yes. The constructor lays the
 * buttons out hidden, either in a right-aligned flow layout or after a stretch in one line. The
 * first showEvent starts a check, and recheck starts another. Each check gets a ticket, so only
 * the newest answer, arriving while the row still exists, sets the buttons' visibility. A check
 * that throws counts as no.
 */
#include "presentation/widgets/claim/claim_action_row.h"

#include "core/utils/logging.h"
#include "data/services/role_based_auth.h"

#include "presentation/widgets/common/flow_layout.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

ClaimActionRow::ClaimActionRow(QList<QPushButton *> buttons, QWidget *parent)
    : ClaimActionRow(std::move(buttons), false, parent)
{
}

ClaimActionRow::ClaimActionRow(QList<QPushButton *> buttons, bool wraps, QWidget *parent)
    : QWidget(parent)
    , m_buttons(std::move(buttons))
    , m_check([] { return RoleBasedAuth::canCloseClaims(); })
{
    QLayout *layout = nullptr;
    if (wraps) {
        auto *flow = new FlowLayout(this, 12);
        flow->setAlignRight(true);
        layout = flow;
    } else {
        auto *line = new QHBoxLayout(this);
        line->setSpacing(12);
        // The stretch comes before the buttons, so it pushes them to the right end of the line.
        line->addStretch(1);
        layout = line;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : std::as_const(m_buttons)) {
        layout->addWidget(button);
        // Hidden until an answer arrives, so a user who may not close claims never sees the
        // buttons.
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
    // The task goes to QCoro::connect with an empty callback, so nothing waits on it; its answer
    // reaches the row only through apply.
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<> ClaimActionRow::ask()
{
    QPointer<ClaimActionRow> self(this);
    // If two checks overlap, say tickets 1 and 2, ticket 1's late answer finds m_asking at 2 and
    // is dropped.
    const int ticket = ++m_asking;
    bool allowed = false;
    try {
        // A copy is awaited, so a setPermissionCheck call during the await cannot destroy the
        // function that is running.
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
