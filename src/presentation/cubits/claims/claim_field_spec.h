#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How typed text becomes the value a key holds.
enum class FieldKind {
    text,
    wholeNumber, // digits with an optional sign; anything else is refused
    amount,      // a finite decimal; anything else is refused
    yesNo,       // "Yes" (any case) is true, anything else false
};

// How a field is edited on the page.
enum class FieldEditor {
    dialog,     // the one-field dialog, or its drop-down where `options` are given
    datePicker, // the calendar; the value is written dd/MM/yyyy
    timePicker, // the clock; the value is written HH:mm
};

// One row of a line's field table: the record's key, the label shown, how
// typed text is converted and edited, whether it is locked and on which
// card it is shown.
struct ClaimFieldSpec {
    QString key;
    QString label;
    FieldKind kind = FieldKind::text;
    FieldEditor editor = FieldEditor::dialog;
    QStringList options;
    bool locked = false;
    int card = 0;
    // A blank whole number is stored as 0 (the card shows it as missing);
    // elsewhere a blank number is refused.
    bool blankIsZero = false;

    // The dialog's check for the field: "number", "amount", "date" or "text".
    QString dialogKind() const;
};

// A line's field table.
class ClaimFieldSpecs {
public:
    ClaimFieldSpecs() = default;
    explicit ClaimFieldSpecs(QList<ClaimFieldSpec> fields, QList<std::pair<QString, QString>> otherLabels = {});

    const QList<ClaimFieldSpec> &fields() const { return m_fields; }
    QList<ClaimFieldSpec> onCard(int card) const;
    const ClaimFieldSpec *byKey(const QString &key) const;
    // The key of a label in any case, older labels included; none for others.
    std::optional<QString> keyOf(const QString &label) const;

    // The value `key` takes from typed text; none when the text cannot be
    // stored there (or the key is not in the table).
    std::optional<Json> convert(const QString &key, const QString &text) const;
    static std::optional<Json> convert(const ClaimFieldSpec &field, const QString &text);

private:
    QList<ClaimFieldSpec> m_fields;
    // Labels no card shows that still name a key ("insured number").
    QList<std::pair<QString, QString>> m_otherLabels;
};

// The field tables of the three lines.
namespace LineFieldTables {
// Cards: 0 Basic, 1 Insured Vehicle, 2 Driver, 3 Accident, 4 CSM.
const ClaimFieldSpecs &motor();
// Cards: 0 Basic, 1 CSM, 2 Applicant, 3 Insured, 4 Driver, 5 Police.
const ClaimFieldSpecs &tpp();
// Cards: 0 Basic, 1 CSM, 2 Insured, 3 Policy.
const ClaimFieldSpecs &health();
} // namespace LineFieldTables
