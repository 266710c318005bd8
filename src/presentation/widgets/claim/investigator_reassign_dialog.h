#pragma once

#include "data/models/claim_rows.h"
#include "core/utils/json.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class ProgressRing;
class QCheckBox;
class SearchableDropdown;

// "Reassign Investigator": the tabs of the case to tick (kept in the order
// they were ticked) and the investigator to give them. "Reassign" hands both
// to the line's run and locks until that run has ended. Where "Cancel" stays
// usable meanwhile, it (and Esc, and a click beside the dialog) closes the
// dialog and the run goes on and reports on the page; where it does not,
// nothing closes the dialog until the run has ended.
class InvestigatorReassignDialog : public ActionDialogPanel {
    Q_OBJECT
public:
    // Works over the ticked tabs and answers whether the dialog closes (it
    // stays open when nothing was done). It must not need the dialog: it may be gone.
    using Run = std::function<QCoro::Task<bool>(QStringList tabs, QString investigator)>;

    struct Options {
        int width = 480;
        // Whether "Cancel" (and so Esc and a click beside the dialog) stays
        // usable while the requests go out.
        bool cancelWhileRunning = true;
    };

    InvestigatorReassignDialog(QStringList partsOfCase, QStringList investigatorNames, Run run,
                               QWidget *parent = nullptr);
    InvestigatorReassignDialog(QStringList partsOfCase, QStringList investigatorNames, Run run, Options options,
                               QWidget *parent = nullptr);

    // The names a list of investigator records offers ("Unknown" for a record without one).
    static QStringList namesOf(const QList<Json> &records);

    QCheckBox *tabBox(const QString &tab) const;
    SearchableDropdown *investigatorDropdown() const { return m_dropdown; }
    QPushButton *reassignButton() const { return m_reassign; }
    QPushButton *cancelButton() const { return m_cancel; }
    ProgressRing *spinner() const { return m_spinner; }
    const QStringList &selectedTabs() const { return m_selectedTabs; }
    const std::optional<QString> &selectedInvestigator() const { return m_selected; }
    bool isRunning() const { return m_running; }

    // The "Reassign" action.
    void submit();

private:
    void refreshActions();

    Run m_run;
    Options m_options;
    QStringList m_selectedTabs;
    std::optional<QString> m_selected;
    bool m_running = false;
    QList<QCheckBox *> m_boxes;
    SearchableDropdown *m_dropdown;
    QPushButton *m_cancel;
    QPushButton *m_reassign;
    ProgressRing *m_spinner;
};

// A tab whose assign or reassign request may have been done without our
// knowing (no answer in time, a gateway's 504): nothing more is decided
// from the rows the run started from before the claim has been read again.
struct UnknownAssignment {
    QString tab;
    bool reassigning = false; // the reassign request, else the assign one
    QString reason;           // why, in the one rule's words
    // "It is not known whether the investigator was assigned: <reason>. The
    // claim was read again from the server. Claim: <no>" (or that it could
    // not be read again), worded as the other writes of a claim page.
    QString text(bool readAgain, const QString &claimNumber) const;
    bool operator==(const UnknownAssignment &) const = default;
};

// The health line's reassignment: per ticked tab an assign request (the tab
// has nobody) or a reassign request (someone else holds it), one after
// another. The same investigator already on a tab ends the run there; a
// refused or failed request is reported and the next tab still goes out.
class HealthReassignInvestigatorDialog : public InvestigatorReassignDialog {
    Q_OBJECT
public:
    using InvestigatorReassignDialog::InvestigatorReassignDialog;

    struct Hooks {
        // After each tab the backend took.
        std::function<void(const QString &tab)> onReassigned{};
        std::function<void(const QString &text, MessageKind kind, std::chrono::milliseconds duration)> message{};
    };
    // A message of the run: the same-investigator warning or a tab's failure.
    struct Notice {
        QString text;
        MessageKind kind = MessageKind::warning;
        std::chrono::milliseconds duration{};
        bool operator==(const Notice &) const = default;
    };
    struct Result {
        QStringList reassigned; // the tabs the backend took
        // The first tab whose request may have been done all the same; it
        // is told once the claim has been read again, not among the notices.
        std::optional<UnknownAssignment> unknown;
        QString claimNumber;
        bool stoppedOnSameName = false;
        QList<Notice> notices; // in the order they arose
    };

    static QCoro::Task<Result> run(QString claimNumber, TextPairs current, QStringList tabs, QString investigator,
                                   QString caseOf, Hooks hooks);
    // Tells a finished run on the page of `context`. One bar shows at a time,
    // so the run's notices follow one another, each for its whole time, and
    // when a tab was taken the green confirmation comes last, once the
    // claim has been reloaded: a message never hides another one at once. A
    // tab of unknown outcome has the last word instead, once the claim has
    // been read again. `reloadAndWait` answers whether it was.
    static QCoro::Task<> tellOutcome(QPointer<QWidget> context, Result result,
                                     std::function<QCoro::Task<bool>()> reloadAndWait);
};
