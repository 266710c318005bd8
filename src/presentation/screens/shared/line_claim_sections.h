#pragma once

#include "core/utils/json.h"
#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/cubits/claims/claim_field_spec.h"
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
class QToolButton;
class QVBoxLayout;
class TriggersTable;
struct HospitalPanelRules;
struct InvestigatorPanelRules;

// How one line draws the card column of an open or closed claim page: which
// cards it shows in which order, their titles and tints, and how a stored
// value is shown. The cells come from the line's field table (card, label,
// key, editor, lock); everything here is the line's own choice.
struct LineSectionsLook {
    // In `cardOrder`, the place of the hospitals card among the field cards.
    static constexpr int kHospitalsCard = -1;

    const ClaimFieldSpecs *fields = nullptr;
    QList<int> cardOrder;
    QStringList cardTitles;   // by card number
    QList<QColor> cardColors; // by card number
    QColor hospitalsColor;
    QColor triggersColor;
    // A value that is empty or "N/A".
    QColor missingColor;
    // What an empty stored date shows.
    QString blankDate;
    // Time fields shown on the 12-hour clock; other times as stored.
    QStringList twelveHourKeys;
    // Appointments that arrive with a reload replace the table's own rows.
    bool appointmentsFollowReload = false;
    const HospitalPanelRules *hospitals = nullptr;
    const TriggerPanelRules *triggers = nullptr;
    const InvestigatorPanelRules *investigators = nullptr;

    QString title(int card) const { return cardTitles.value(card); }
    // A stored day as dd/MM/yyyy; an empty one as `blankDate`; anything else,
    // also a day that does not exist, as stored.
    QString shownDate(const QString &text) const;
    // "Not Confirmed" red, empty or "N/A" in `missingColor`, else near black.
    QColor valueColor(const QString &value) const;
    // The drop-down choices of a shown label; none for a free-text field.
    std::optional<QStringList> options(const QString &label) const;
    // The dialog's check for a shown label: "date", "number", "amount" or "text".
    QString dialogKindOf(const QString &label) const;

    // One cell of a field, its value as the card shows it.
    ClaimFieldCell cell(const ClaimFieldSpec &field, const Json &stored) const;
    template <typename Record>
    QList<ClaimFieldCell> cells(const Record &claim, int card) const
    {
        QList<ClaimFieldCell> shown;
        for (const ClaimFieldSpec &field : fields->onCard(card))
            shown << cell(field, claim.fieldValue(field.key).value_or(Json()));
        return shown;
    }
};

// The widgets of a line's card column, whatever the record: the field cards,
// the hospitals card with its "Add New Hospital", the triggers, the
// appointments and the investigators, and the places other panels fill.
class LineClaimSectionsBase : public QWidget {
    Q_OBJECT
public:
    const LineSectionsLook &look() const { return *m_look; }

    ClaimFieldTable *fieldTable(int card) const { return m_fieldTables.value(card); }
    ClaimTriggersPanel *triggersPanel() const { return m_triggers; }
    TriggersTable *triggersTable() const;
    AppointmentsTable *appointmentsTable() const { return m_appointments; }
    ClaimHospitalsPanel *hospitalsPanel() const { return m_hospitals; }
    ClaimInvestigatorsPanel *investigatorsPanel() const { return m_investigators; }
    QToolButton *addHospitalButton() const { return m_addHospital; }

    // The places other panels fill: the body of the "Hospital Information"
    // card and the investigators card. A panel set replaces the one before
    // (the sections own it).
    QWidget *hospitalsPlace() const { return m_hospitalsPlace; }
    QWidget *investigatorsPlace() const { return m_investigatorsPlace; }
    void setHospitalsPanel(QWidget *panel);
    void setInvestigatorsPanel(QWidget *panel);

Q_SIGNALS:
    void addHospitalRequested();

protected:
    LineClaimSectionsBase(const LineSectionsLook &line, QWidget *parent);

    // The column's parts, in the page's order: the field cards and the
    // hospitals card in the line's order, the triggers card, the
    // appointments and the investigators. The first cards are built at once;
    // the others, from the copy shown then, in later turns.
    static constexpr qsizetype kCardsAtOnce = 2;
    void addPart(bool atOnce, std::function<QWidget *()> make);
    QWidget *fieldCard(int card, QList<ClaimFieldCell> cells, const ClaimFieldTable::OnEdit &onEdit);
    QWidget *hospitalsCard();
    QWidget *triggersCard(ClaimTriggersPanel::Writer writeTriggers, ClaimTriggersPanel::PageReload pageReload);
    QWidget *investigatorsCard();
    // Puts a new appointments table in the old one's place.
    void replaceAppointments(AppointmentsTable *table);
    // Cards built so far take the new cells; the others are built from them.
    void showCells(const std::function<QList<ClaimFieldCell>(int card)> &cellsOf);

    AppointmentsTable *m_appointments = nullptr;

private:

    const LineSectionsLook *m_look;
    QVBoxLayout *m_column = nullptr;
    QList<ClaimFieldTable *> m_fieldTables;
    QToolButton *m_addHospital = nullptr;
    ClaimHospitalsPanel *m_hospitals = nullptr;
    ClaimInvestigatorsPanel *m_investigators = nullptr;
    QWidget *m_hospitalsPlace = nullptr;
    QWidget *m_investigatorsPlace = nullptr;
    ClaimTriggersPanel *m_triggers = nullptr;
};

// The card column of one line's claim page, redrawn from each new copy of
// the page's current claim. Every change goes out through that copy's write
// queue by the line's editor; an accepted change shows at once.
template <typename Record>
class LineClaimSections : public LineClaimSectionsBase {
public:
    using Holder = CurrentClaim<Record>;

    LineClaimSections(std::shared_ptr<Holder> claim, const LineSectionsLook &line,
                      const ClaimLineRules<Record> &rules, QWidget *parent = nullptr);

    const Record &claim() const { return m_claim->claim(); }
    const std::shared_ptr<Holder> &currentClaim() const { return m_claim; }
    const ClaimEditor<Record> &editor() const { return m_editor; }

    // The field editor for one cell: date or time picker, else the dialog.
    QCoro::Task<> reassignField(ClaimFieldCell cell);
    // Writes one field by its key; true when the backend took it.
    QCoro::Task<bool> updateField(QString key, QString text);
    // The triggers' writer: the change applied to the current copy's rows.
    QCoro::Task<ClaimTriggersPanel::WriteResult> writeTriggers(QString action, ClaimTriggersPanel::Change change);

private:
    void showClaim(const Record &claim);
    // A table for `claim`, with its rows or, where the table does not follow
    // reloads, the rows the page opened with.
    AppointmentsTable *newAppointments(const Record &claim);
    // The copy the cards show: a part built late starts from it.
    const Record &shownCopy() const { return m_shown ? *m_shown : m_claim->claim(); }

    std::shared_ptr<Holder> m_claim;
    ClaimEditor<Record> m_editor;
    std::optional<Record> m_shown;
    // What a part built late needs of the copies before it: the appointments
    // the page opened with (a table that does not follow reloads keeps
    // those) and the newest investigator rows a copy carried.
    ClaimRows m_openedAppointments;
    ClaimRows m_investigatorRowsSeen;
};
