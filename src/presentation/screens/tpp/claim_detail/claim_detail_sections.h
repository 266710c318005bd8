#pragma once

#include "data/models/mact_claim.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/widgets/claim/claim_field_table.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppointmentsTable;
class ClaimHospitalsPanel;
class ClaimInvestigatorsPanel;
class QToolButton;
class TriggersTable;

using TPPCurrentClaim = CurrentClaim<TPPClaim>;

// The body of a TPP claim page: six field cards and the hospitals card, then
// the triggers, the appointments and the investigators, redrawn from each
// new copy of the page's current claim. Every write goes out through that
// copy's queue as the MACT update; an accepted one shows at once.
//
// The hospital cards and the investigators panel fill their places; the
// card's "Add New Hospital" runs the hospital cards' add.
class ClaimDetailSections : public QWidget {
    Q_OBJECT
public:
    enum Panel { basic, csm, applicant, insured, driver, police, panelCount };

    explicit ClaimDetailSections(std::shared_ptr<TPPCurrentClaim> claim, QWidget *parent = nullptr);

    const TPPClaim &claim() const { return m_claim->claim(); }
    const std::shared_ptr<TPPCurrentClaim> &currentClaim() const { return m_claim; }
    const TPPClaimEditor &editor() const { return m_editor; }

    // ---- the field table of the line ----
    static QString panelTitle(Panel panel);
    static QList<ClaimFieldCell> panelCells(const TPPClaim &claim, Panel panel);
    // A stored date as shown: a real day as "dd/MM/yyyy", "N/A" for none,
    // anything else (31/02/2024 too) as stored.
    static QString formatDate(const QString &text);
    // Red for "Not Confirmed", dark amber for a missing value, else near black.
    static QColor valueColor(const QString &value);
    // The editor's kind: "date", "number" or "text".
    static QString fieldKind(const QString &label);
    static std::optional<QStringList> dropdownOptions(const QString &label);
    // The record's key for a shown label (any case); none for an unknown one.
    static std::optional<QString> fieldMapping(const QString &label);
    // Whether a label is edited with the date picker.
    static bool picksDate(const QString &label);

    // ---- the writers; each completes with true when the backend took it ----
    // One field by its key, converted by the line's field table.
    QCoro::Task<bool> updateField(QString key, QString text);
    // The triggers card's writer: the change applied to the copy's rows.
    QCoro::Task<ClaimTriggersPanel::WriteResult> writeTriggers(QString action, ClaimTriggersPanel::Change change);

    // Opens the editor of one field.
    QCoro::Task<> reassignField(ClaimFieldCell cell);

    // ---- places filled by other sections ----
    void setHospitalsSection(QWidget *section);
    void setInvestigatorsSection(QWidget *section);
    QWidget *hospitalsPlace() const { return m_hospitalsPlace; }
    QWidget *investigatorsPlace() const { return m_investigatorsPlace; }
    QToolButton *addHospitalButton() const { return m_addHospital; }
    ClaimHospitalsPanel *hospitalsPanel() const { return m_hospitals; }
    ClaimInvestigatorsPanel *investigatorsPanel() const { return m_investigators; }

    ClaimFieldTable *fieldTable(Panel panel) const { return m_fieldTables.value(panel); }
    ClaimTriggersPanel *triggersPanel() const { return m_triggers; }
    TriggersTable *triggersTable() const;
    AppointmentsTable *appointmentsTable() const { return m_appointments; }

Q_SIGNALS:
    void addHospitalRequested();

private:
    void showClaim(const TPPClaim &claim);
    QWidget *card(const QString &title, QWidget *content, QToolButton *headerAction = nullptr);

    std::shared_ptr<TPPCurrentClaim> m_claim;
    TPPClaimEditor m_editor;
    QList<ClaimFieldTable *> m_fieldTables;
    QToolButton *m_addHospital = nullptr;
    ClaimHospitalsPanel *m_hospitals = nullptr;
    ClaimInvestigatorsPanel *m_investigators = nullptr;
    QWidget *m_hospitalsPlace = nullptr;
    QWidget *m_investigatorsPlace = nullptr;
    ClaimTriggersPanel *m_triggers = nullptr;
    AppointmentsTable *m_appointments = nullptr;
    std::optional<TPPClaim> m_shown;
};
