#pragma once

#include "data/models/od_claim.h"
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

#include <memory>
#include <optional>

class AppointmentsTable;
class ClaimHospitalsPanel;
class ClaimInvestigatorsPanel;
class QVBoxLayout;

using MotorCurrentClaim = CurrentClaim<MotorClaim>;

// The cards of an OD claim: five field groups, hospitals, triggers,
// appointments and investigators, redrawn from each new copy of the screen's
// current claim. Every change goes out through that copy's write queue as
// the OD update; an accepted change shows at once and the screen reloads.
// The hospitals and investigators cards are places their panels fill.
class MotorClaimDetailSections : public QWidget {
    Q_OBJECT
public:
    explicit MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent = nullptr);

    const MotorClaim &claim() const { return m_claim->claim(); }
    const std::shared_ptr<MotorCurrentClaim> &currentClaim() const { return m_claim; }
    const MotorClaimEditor &editor() const { return m_editor; }

    // The five groups, 0 Basic, 1 Insured Vehicle, 2 Driver, 3 Accident, 4 CSM.
    static QList<ClaimFieldCell> fieldCells(const MotorClaim &claim, int group);
    static QString groupTitle(int group);
    // A stored d/M/yyyy date as dd/MM/yyyy; anything else, also a date that
    // does not exist, as stored.
    static QString formatDate(const QString &text);
    // "Not Confirmed" red, empty or "N/A" orange, else the theme's text.
    static QColor fieldTextColor(const QString &value);
    static std::optional<QStringList> dropdownOptions(const QString &label);
    // The map-form key of a shown label (any case); none for others.
    static std::optional<QString> fieldMapping(const QString &label);
    // The dialog's check for a field: "number", "amount" or "text".
    static QString editorKind(const QString &key);
    // The value a key takes from accepted text; none when it cannot be read.
    static std::optional<Json> convertedValue(const QString &key, const QString &text);

    // The field editor for one cell: date or time picker, else the dialog.
    QCoro::Task<> reassignField(ClaimFieldCell cell);
    // Writes one field by its key; true when the backend took it.
    QCoro::Task<bool> updateField(QString key, QString text);
    // The triggers' writer: the change applied to the current copy's rows.
    QCoro::Task<ClaimTriggersPanel::WriteResult> writeTriggers(QString action, ClaimTriggersPanel::Change change);

    ClaimFieldTable *fieldTable(int group) const { return m_fieldTables.value(group); }
    ClaimTriggersPanel *triggersPanel() const { return m_triggers; }
    AppointmentsTable *appointmentsTable() const { return m_appointments; }
    ClaimHospitalsPanel *hospitalsPanel() const { return m_hospitals; }
    ClaimInvestigatorsPanel *investigatorsPanel() const { return m_investigators; }

    // The places other panels fill: the body of the "Hospital Information"
    // card and the investigators card. A panel set replaces the one before
    // (the sections own it); they redraw from `currentClaim()` themselves.
    QWidget *hospitalsPlace() const { return m_hospitalsPlace; }
    QWidget *investigatorsPlace() const { return m_investigatorsPlace; }
    void setHospitalsPanel(QWidget *panel);
    void setInvestigatorsPanel(QWidget *panel);

private:
    void showClaim(const MotorClaim &claim);
    void rebuildAppointments(const MotorClaim &claim);
    QWidget *fieldCard(int group, const QString &tint);

    std::shared_ptr<MotorCurrentClaim> m_claim;
    MotorClaimEditor m_editor;
    QVBoxLayout *m_column = nullptr;
    QList<ClaimFieldTable *> m_fieldTables;
    ClaimTriggersPanel *m_triggers = nullptr;
    AppointmentsTable *m_appointments = nullptr;
    QWidget *m_hospitalsPlace = nullptr;
    QWidget *m_investigatorsPlace = nullptr;
    ClaimHospitalsPanel *m_hospitals = nullptr;
    ClaimInvestigatorsPanel *m_investigators = nullptr;
    std::optional<MotorClaim> m_shown;
};
