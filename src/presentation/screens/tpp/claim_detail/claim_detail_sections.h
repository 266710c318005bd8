#pragma once

#include "data/models/mact_claim.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/screens/shared/line_claim_sections.h"

using TPPCurrentClaim = CurrentClaim<TPPClaim>;

// The body of a TPP claim page: six field cards and the hospitals card, then
// the triggers, the appointments and the investigators, written as the MACT
// update. The card's "Add New Hospital" runs the hospital cards' add.
class ClaimDetailSections : public LineClaimSections<TPPClaim> {
    Q_OBJECT
public:
    enum Panel { basic, csm, applicant, insured, driver, police, panelCount };

    explicit ClaimDetailSections(std::shared_ptr<TPPCurrentClaim> claim, QWidget *parent = nullptr);

    // The TPP cards: the six panels in order with the hospitals after the
    // applicant, all on pale teal.
    static const LineSectionsLook &lineLook();

    static QString panelTitle(Panel panel) { return lineLook().title(panel); }
    static QList<ClaimFieldCell> panelCells(const TPPClaim &claim, Panel panel)
    {
        return lineLook().cells(claim, panel);
    }
    // A stored date as shown: a real day as "dd/MM/yyyy", "N/A" for none,
    // anything else (31/02/2024 too) as stored.
    static QString formatDate(const QString &text) { return lineLook().shownDate(text); }
    // Red for "Not Confirmed", dark amber for a missing value, else near black.
    static QColor valueColor(const QString &value) { return lineLook().valueColor(value); }
    // The editor's kind: "date", "number" or "text".
    static QString fieldKind(const QString &label) { return lineLook().dialogKindOf(label); }
    static std::optional<QStringList> dropdownOptions(const QString &label) { return lineLook().options(label); }
    // The record's key for a shown label (any case); none for an unknown one.
    static std::optional<QString> fieldMapping(const QString &label) { return LineFieldTables::tpp().keyOf(label); }
    // Whether a label is edited with the date picker.
    static bool picksDate(const QString &label) { return fieldKind(label) == QLatin1String("date"); }
};
