#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The report lines hold personal data (PAN numbers, addresses, statements):
// debug level only, in a category of their own that is off unless asked for.
Q_DECLARE_LOGGING_CATEGORY(lcReportData)

// Case-file pages attached to one report field.
struct ReportAttachment {
    QString fileName;
    QString filePath;
    // Ascending, counted from 1.
    QList<int> selectedPages;
    // Only on fields that also take text: always the field's current text.
    std::optional<QString> text;

    bool isEmpty() const { return fileName.isEmpty(); }
    bool operator==(const ReportAttachment &) const = default;
};

// One value-map entry: a drop-down choice (empty until chosen), a Yes/No
// switch or an attachment.
using ReportValue = std::variant<QString, bool, ReportAttachment>;
// Key to value, in creation order.
using ReportTexts = QList<std::pair<QString, QString>>;
using ReportValues = QList<std::pair<QString, ReportValue>>;

struct FinalReportData {
    // The text entries in order, then the value entries in order; a value
    // whose key is also a text key (text with attachment) takes the text's place.
    static ReportValues build(const ReportTexts &texts, const ReportValues &values);
    // "{key: value, ...}": lists as [2, 5], switches as true/false, an
    // attachment as a nested {fileName: ..., filePath: ..., selectedPages: [...]}.
    static QString toText(const ReportValues &report);
    static QString valueText(const ReportValue &value);

    // The name of the first of the investigators with the most rows whose
    // fifth cell is exactly "active"; empty when no row is.
    static QString mostActiveInvestigator(const ClaimRows &investigators);
    // The "Contact" of the first record whose trimmed "Investigators" equals
    // `name`, as text; empty when none matches or it has none.
    static QString investigatorContact(const QList<Json> &records, const QString &name);

    // The field checks; none means accepted.
    static std::optional<QString> required(const QString &text);
    static std::optional<QString> ncb(const QString &text);
    static std::optional<QString> amount(const QString &text);
    static std::optional<QString> age(const QString &text);
};
