#pragma once

#include "data/models/health_claim.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"
#include "presentation/widgets/claim/investigator_reassign_dialog.h"
#include "presentation/widgets/claim/claim_field_table.h"
#include "presentation/widgets/claim/provider_list_section.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppointmentsTable;
class ClaimInvestigatorsPanel;
class QLabel;
class QToolButton;
struct ProviderListKind;
class TriggersTable;

using HealthCurrentClaim = CurrentClaim<HealthClaim>;

// The thirteen cards of a health claim (its fields, provider lists and
// hospitals, triggers, appointments, investigators), built once and redrawn
// from each new copy of the page's current claim. Every change goes out
// through that copy's write queue as the whole-record update; an accepted
// change shows at once, and a page that can reload then reloads.
class HealthClaimDetailSections : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kListChanged = ClaimEditOutcome::kListChanged;

    explicit HealthClaimDetailSections(std::shared_ptr<HealthCurrentClaim> claim, QWidget *parent = nullptr);

    const HealthClaim &claim() const { return m_claim->claim(); }
    const HealthClaimEditor &editor() const { return m_editor; }

    // The shown text of a stored date: a real d/M/yyyy date as dd/MM/yyyy,
    // anything else (also an impossible date) as stored; "N/A" when empty.
    static QString formatDate(const QString &text);
    // The cells of a field card: 0 Basic, 1 CSM, 2 Insured, 3 Policy.
    static QList<ClaimFieldCell> fieldCells(const HealthClaim &claim, int group);
    // Where the date picker opens for a shown date: d/M/yyyy, else ISO, else today.
    static QDate datePickerStart(const QString &shown);
    // Where the time picker opens for a shown time: "H:m", else now.
    static QTime timePickerStart(const QString &shown);
    // A whole number typed by the user; nothing for anything else.
    static std::optional<qint64> parseWholeNumber(const QString &text);

    // The writers. Each completes with true when the backend took the change.
    QCoro::Task<bool> updateBasicField(QString key, QString text);
    QCoro::Task<bool> updateSingleField(QString listKey, int row, int position, QString text, Json rowAsDrawn);
    // "add" appends [name, address, location]; "delete" removes the row drawn at `row`.
    QCoro::Task<bool> updateOtherConsultation(QString action, int row, QStringList texts, Json rowAsDrawn);
    QCoro::Task<bool> deleteHospital(int row, Json rowAsDrawn);
    QCoro::Task<bool> addNewHospital(Json row);

    // The editors and dialogs the cards open.
    QCoro::Task<> editBasicField(ClaimFieldCell cell);
    QCoro::Task<> editListCell(QString listKey, int row, int position, QString label, QString displayValue,
                               Json rowAsDrawn);
    QCoro::Task<> addOtherConsultationDialog();
    QCoro::Task<> confirmDeleteConsultation(int row, Json rowAsDrawn);
    QCoro::Task<> confirmDeleteHospital(int row, Json rowAsDrawn);
    QCoro::Task<> showAddHospitalDialog();
    // "Reassign Investigators": the records, the tabs' current holders, the dialog.
    QCoro::Task<> showReassignDialog();
    // One reassignment run in the claim's write queue: whole-record writes
    // wait behind it, and after a tab the backend took, for a reload.
    QCoro::Task<HealthReassignInvestigatorDialog::Result> reassignInvestigators(QStringList tabs,
                                                                               QString investigator,
                                                                               TextPairs current);
    // The triggers' writer: the change applied to the current copy's rows.
    QCoro::Task<ClaimTriggersPanel::WriteResult> writeTriggers(QString action, ClaimTriggersPanel::Change change);

    ClaimFieldTable *fieldTable(int group) const { return m_fieldTables.value(group); }
    ProviderListSection *providerList(const QString &listKey) const { return m_lists.value(listKey); }
    QToolButton *addHospitalButton() const { return m_addHospital; }
    QToolButton *addConsultationButton() const { return m_addConsultation; }
    TriggersTable *triggersTable() const;
    ClaimTriggersPanel *triggersPanel() const { return m_triggers; }
    AppointmentsTable *appointmentsTable() const { return m_appointments; }
    ClaimInvestigatorsPanel *investigatorsPanel() const { return m_investigators; }
    QWidget *investigatorsLoadingLine() const;
    bool isLoadingInvestigators() const { return m_loadingInvestigators; }

Q_SIGNALS:
    void loadingInvestigatorsChanged(bool loading);

private:
    // How the page words one writer's outcome.
    struct Report {
        QString successText;
        bool successGreen = false;
        QString failurePrefix; // before the failure's text in the bar
        bool failureRed = false;
        QString logLine;
        QString noTokenText; // red when set; else the failure's own words
    };

    QCoro::Task<bool> reported(QCoro::Task<ClaimEditOutcome> writing, Report report);
    // A run with a tab of unknown outcome: told once the claim has been read
    // again, and only then may Reassign be pressed again.
    static QCoro::Task<> tellUnknownReassignment(QPointer<HealthClaimDetailSections> self,
                                                 HealthReassignInvestigatorDialog::Result result,
                                                 std::function<QCoro::Task<bool>()> reloadAndWait);
    void reportOutcome(const ClaimEditOutcome &outcome, const Report &report);
    void showClaim(const HealthClaim &claim);
    void showBusy(bool busy);
    void setLoadingInvestigators(bool loading);
    void notify(const QString &text, bool green = false, bool red = false);
    QWidget *card(const QString &title, QWidget *content, QToolButton *headerAction = nullptr);
    // One provider list's card, from the copy shown.
    QWidget *providerCard(const ProviderListKind &kind);
    void loadInvestigators();
    // The copy the cards show: a part built late starts from it.
    const HealthClaim &shownCopy() const { return m_shown ? *m_shown : m_claim->claim(); }

    std::shared_ptr<HealthCurrentClaim> m_claim;
    HealthClaimEditor m_editor;
    QList<ClaimFieldTable *> m_fieldTables;
    QMap<QString, ProviderListSection *> m_lists;
    QToolButton *m_addHospital = nullptr;
    QToolButton *m_addConsultation = nullptr;
    ClaimTriggersPanel *m_triggers = nullptr;
    AppointmentsTable *m_appointments = nullptr;
    ClaimInvestigatorsPanel *m_investigators = nullptr;
    bool m_loadingInvestigators = false;
    std::optional<HealthClaim> m_shown;
    // The table keeps the appointments it was made with until its own
    // refresh: those the page opened with, whenever it is built.
    ClaimRows m_openedAppointments;
};
