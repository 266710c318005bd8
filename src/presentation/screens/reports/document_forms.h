#pragma once

#include "core/enums/claim_types.h"
#include "data/models/auth.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/services/document_generation_service.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/form_controls.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The letter and RTI application forms as data: one document-request screen
// shows any of them, so the three letters and three RTI applications differ
// only in these tables.

// The check a field runs when the generate button is pressed.
enum class FieldCheck {
    required,    // empty: "Required"
    claimNumber, // empty: "Claim Number required"
    date,        // empty: "Date required"
    amount,
    pin,
    mobile,
};

enum class FieldPicker { none, date, time };

struct DocumentField {
    QString label;
    // The key of the field's text in the screen's text map.
    QString key;
    Glyph icon = Glyph::description;
    FieldCheck check = FieldCheck::required;
    bool readOnly = false;
    // A tap on the field (or its button) opens this picker, starting on now.
    FieldPicker picker = FieldPicker::none;
    KeyboardType keyboard = KeyboardType::text;
    // Only amounts of up to two decimals can be typed.
    bool amountFilter = false;
};

// One row of the form: one field across the width, or two side by side.
using DocumentRow = QList<DocumentField>;

// One key of the request body and the field whose text it carries; an empty
// field key sends the claim record's own number.
struct BodyEntry {
    const char *jsonKey;
    QString fieldKey;
};

// The claim values the request names.
struct ClaimKey {
    QString claimNo;
    QString company;
    QString caseType;
};

struct DocumentFormSpec {
    enum class Feedback {
        topNotice,  // green or red at the top, 3 s
        messageBar, // green or red at the bottom, 4 s
    };

    QString appBarTitle;
    QString headerTitle;
    QString buttonLabel;
    QString successMessage;
    // A disabled "Claim Number *" line above the fields, outside the text map.
    bool claimNumberLine = false;
    QList<DocumentRow> rows;
    QList<BodyEntry> body;
    // "/api/generate-..."; always from these tables, never from typed text.
    QString path;
    // Query items after company, case type and claim number.
    QueryItems extraQuery;
    Feedback feedback = Feedback::topNotice;
    // Long text wraps and the field grows; otherwise one line.
    bool growingFields = true;
    // The request body and the reply go to the debug log.
    bool logExchange = false;
    // Emptied after a success; with `todayAfterSuccess` the date then goes back to today.
    QStringList clearedOnSuccess;
    bool todayAfterSuccess = false;
};

// The record a letter is written for.
using LetterClaim = std::variant<MotorClaim, TPPClaim, HealthClaim>;

struct DocumentForms {
    // "dd/MM/yyyy", day and month with a leading zero.
    static QString fmt(QDate date);
    // "oral-report" -> "Oral Report", "form-134" -> "Form 134".
    static QString formatEndpointName(const QString &pathName);
    static std::optional<QString> check(FieldCheck check, const QString &text);
    // Ten digits, the first 6 to 9, and nothing around them.
    static bool isValidMobile(const QString &text);

    static DocumentRequest request(const DocumentFormSpec &spec, const ClaimKey &claim, const OrderedTextMap &values);
    // The keys of the fields the form shows, in reading order.
    static QStringList shownKeys(const DocumentFormSpec &spec);
};

struct LetterForms {
    static QString pathName(GenerateType type);
    static QString title(GenerateType type);
    static DocumentFormSpec spec(GenerateType type);
    // The 28 starting texts. OD-only and TPP-only values stay empty for other
    // records; some values lose a stored "N/A".
    static OrderedTextMap prefill(const LetterClaim &claim, const std::optional<Auth> &user, QDate today);
    static ClaimKey claimKey(const LetterClaim &claim);
};

struct RtiForms {
    // "rto", "police", "hospital".
    static QString typeName(RtiType type);
    static DocumentFormSpec spec(RtiType type);
    // The 23 starting texts; values are taken as stored, "N/A" included.
    static OrderedTextMap prefill(const MotorClaim &claim, const std::optional<Auth> &user, QDate today);
    static OrderedTextMap prefill(const TPPClaim &claim, const std::optional<Auth> &user, QDate today);
};
