#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

// The row of claim actions offered only to users who may close claims (the
// letters and "Close Claim"). It asks whether the signed-in user may close
// claims when first shown and at each recheck, keeps its last answer until
// the next arrives, and stays empty until an answer says yes; a failed check
// counts as no. Each line hands in its buttons.
class ClaimActionRow : public QWidget {
    Q_OBJECT
public:
    using PermissionCheck = std::function<QCoro::Task<bool>()>;

    // A row that `wraps` moves buttons that do not fit onto further
    // right-aligned lines; otherwise they stay on one line.
    explicit ClaimActionRow(QList<QPushButton *> buttons, QWidget *parent = nullptr);
    ClaimActionRow(QList<QPushButton *> buttons, bool wraps, QWidget *parent = nullptr);

    // Asks again (on each new copy of the claim).
    void recheck();
    bool allowed() const { return m_allowed; }
    const QList<QPushButton *> &buttons() const { return m_buttons; }

    // Tests replace the check.
    void setPermissionCheck(PermissionCheck check) { m_check = std::move(check); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> ask();
    void apply(bool allowed);

    QList<QPushButton *> m_buttons;
    PermissionCheck m_check;
    bool m_allowed = false;
    bool m_askedOnce = false;
    int m_asking = 0;
};
