#pragma once

#include "data/models/od_claim.h"
#include "presentation/cubits/claims/claim_line_rules.h"
#include "presentation/screens/shared/line_claim_sections.h"

using MotorCurrentClaim = CurrentClaim<MotorClaim>;

// The cards of an OD claim: five field groups, hospitals, triggers,
// appointments and investigators, written as the OD update. An accepted
// change shows at once and the screen reloads.
class MotorClaimDetailSections : public LineClaimSections<MotorClaim> {
    Q_OBJECT
public:
    explicit MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent = nullptr);

    // The OD cards: the groups 0 Basic, 1 Insured Vehicle, 2 Driver,
    // 3 Accident, 4 CSM, shown in the order Basic, CSM, Insured Vehicle,
    // Driver, Accident, then the hospitals; each in a pale tint of its own.
    static const LineSectionsLook &lineLook();

    static QList<ClaimFieldCell> fieldCells(const MotorClaim &claim, int group)
    {
        return lineLook().cells(claim, group);
    }
    static QString groupTitle(int group) { return lineLook().title(group); }
    // A stored d/M/yyyy date as dd/MM/yyyy; anything else, also a date that
    // does not exist, as stored.
    static QString formatDate(const QString &text) { return lineLook().shownDate(text); }
    // "Not Confirmed" red, empty or "N/A" orange, else the theme's text.
    static QColor fieldTextColor(const QString &value) { return lineLook().valueColor(value); }
    static std::optional<QStringList> dropdownOptions(const QString &label) { return lineLook().options(label); }
    // The map-form key of a shown label (any case); none for others.
    static std::optional<QString> fieldMapping(const QString &label) { return LineFieldTables::motor().keyOf(label); }
    // The dialog's check for a field: "number", "amount" or "text".
    static QString editorKind(const QString &key);
    // The value a key takes from accepted text; none when it cannot be read.
    static std::optional<Json> convertedValue(const QString &key, const QString &text)
    {
        return LineFieldTables::motor().convert(key, text);
    }
};
