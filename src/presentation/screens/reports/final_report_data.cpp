/*
 * Assembles, prints and checks final-report data. build merges free-text entries with typed values
 * into one ordered list, and toText prints that list as a brace-wrapped key: value list. Two
 * helpers find the busiest active investigator and look up a contact in raw JSON records. The last
 * four functions check a single field text and return an error message, or nothing when it passes.
 */
#include "presentation/screens/reports/final_report_data.h"

#include "presentation/preview/movable_preview_overlay_this.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

// Off below info level unless the rules turn it on.
Q_LOGGING_CATEGORY(lcReportData, "velmo.report.data", QtInfoMsg)

namespace {

// A whole number of digits only, within [0, top].
bool isWholeUpTo(const QString &text, int top)
{
    // Signs, spaces and dots fail the pattern before parsing; toLongLong then fails only on
    // overflow, so a 25-digit string is rejected while "007" reads as 7.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= 0 && value <= top;
}

} // namespace

// Example: texts [a:"x", b:"y"] with values [b:attachment, c:true] give [a:"x", b:attachment,
// c:true]. Every lookup is linear, so the cost grows with texts times values.
ReportValues FinalReportData::build(const ReportTexts &texts, const ReportValues &values)
{
    ReportValues report;
    report.reserve(texts.size() + values.size());
    // Returns a pointer into `values` that is valid only during this call; with duplicate keys,
    // the first entry wins.
    auto valueOf = [&values](const QString &key) -> const ReportValue * {
        for (const auto &[k, value] : values) {
            if (k == key)
                return &value;
        }
        return nullptr;
    };
    for (const auto &[key, text] : texts) {
        if (const ReportValue *value = valueOf(key))
            report.append({key, *value});
        else
            report.append({key, text});
    }
    // Values whose key is not among the texts keep their own order at the end.
    for (const auto &[key, value] : values) {
        const bool placed = std::any_of(texts.cbegin(), texts.cend(), [&key](const auto &t) { return t.first == key; });
        if (!placed)
            report.append({key, value});
    }
    return report;
}

QString FinalReportData::valueText(const ReportValue &value)
{
    // The three alternatives are tried in turn, so the final std::get always meets an attachment.
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *on = std::get_if<bool>(&value))
        return *on ? QStringLiteral("true") : QStringLiteral("false");
    const auto &attachment = std::get<ReportAttachment>(value);
    // Names, paths and text go in unquoted and unescaped.
    QString out = QStringLiteral("{fileName: ") + attachment.fileName + QStringLiteral(", filePath: ")
        + attachment.filePath + QStringLiteral(", selectedPages: ") + MovablePreviewOverlayThis::pageListText(attachment.selectedPages);
    if (attachment.text)
        out += QStringLiteral(", text: ") + *attachment.text;
    return out + QLatin1Char('}');
}

QString FinalReportData::toText(const ReportValues &report)
{
    QStringList parts;
    parts.reserve(report.size());
    for (const auto &[key, value] : report)
        parts << key + QStringLiteral(": ") + valueText(value);
    // An empty report prints as "{}".
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString FinalReportData::mostActiveInvestigator(const ClaimRows &investigators)
{
    QList<std::pair<QString, int>> counts;
    for (const Json &row : investigators.rows()) {
        // Rows that are not arrays, have fewer than five cells, or whose fifth cell is not exactly
        // the string "active" (case counts) are skipped.
        if (!row.is_array() || row.size() < 5 || !row[4].is_string() || row[4].get<std::string>() != "active")
            continue;
        // A name cell that is not a string is counted under its JSON text.
        const QString name = row[0].is_string() ? toQString(row[0].get<std::string>()) : jsonValueText(row[0]);
        // counts keeps first-seen order, which the strict comparison below needs to settle ties.
        auto it = std::find_if(counts.begin(), counts.end(), [&name](const auto &c) { return c.first == name; });
        if (it == counts.end())
            counts.append({name, 1});
        else
            ++it->second;
    }
    QString best;
    int bestCount = 0;
    // Strictly more: a tie stays with the name seen first.
    for (const auto &[name, count] : counts) {
        if (count > bestCount) {
            best = name;
            bestCount = count;
        }
    }
    return best;
}

// Only the record side is trimmed, so a `name` with surrounding spaces never matches. The first
// match ends the search, even when its Contact is missing or null.
QString FinalReportData::investigatorContact(const QList<Json> &records, const QString &name)
{
    for (const Json &record : records) {
        if (!record.is_object())
            continue;
        const auto it = record.find("Investigators");
        if (it == record.end() || !it->is_string() || toQString(it->get<std::string>()).trimmed() != name)
            continue;
        const auto contact = record.find("Contact");
        if (contact == record.end() || contact->is_null())
            return {};
        return jsonValueText(*contact);
    }
    return {};
}

std::optional<QString> FinalReportData::required(const QString &text)
{
    // Spaces count as an answer.
    if (text.isEmpty())
        return QStringLiteral("Required");
    return std::nullopt;
}

// Digits only, within 0 to 100: "100" passes; "101", "-1" and "5.5" fail.
std::optional<QString> FinalReportData::ncb(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    if (!isWholeUpTo(text, 100))
        return QStringLiteral("Enter value between 0 and 100");
    return std::nullopt;
}

// The pattern is matched on the raw text, which may have surrounding spaces, and the number is
// parsed from the trimmed text. "1e3" and ".5" pass, "1,000" and "abc" fail, and "-5" parses but
// is refused as negative.
std::optional<QString> FinalReportData::amount(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!number.match(text).hasMatch() || !ok)
        return QStringLiteral("Enter valid amount");
    if (value < 0)
        return QStringLiteral("Amount cannot be negative");
    return std::nullopt;
}

// The same rule as ncb, with 150 as the upper bound.
std::optional<QString> FinalReportData::age(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Required");
    if (!isWholeUpTo(text, 150))
        return QStringLiteral("Enter value between 0 and 150");
    return std::nullopt;
}
