/*
 * Keeps the demo claims file looking current and grows it for trying the grids. referenceDate
 * reads the day the data was written for. shift walks any JSON value and rewrites each date found
 * inside a text by a day count, using a character scanner that accepts two date forms only at
 * digit boundaries. generateOpenClaims and lengthenCommentHistory add copied open claims and extra
 * comments, both working in place on the parsed file.
 */
#include "demo_dates.h"

#include <QString>

#include <array>
#include <cstdio>

namespace demo_dates {
namespace {

// Returns false when the span runs past the end, so callers can test positions near the end of the
// text without bounds checks of their own.
bool digits(const std::string &text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Only called on spans that digits has already passed, so stoi sees plain digits.
int number(const std::string &text, std::size_t at, std::size_t count)
{
    return std::stoi(text.substr(at, count));
}

bool digitAt(const std::string &text, std::size_t at)
{
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Copies the text one character at a time unless a whole date starts at the current position. A
// date must not touch a digit on either side, so "123/04/2026" and "05/03/20261" stay as they are.
std::string shiftText(const std::string &text, std::int64_t days)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const bool boundary = i == 0 || !digitAt(text, i - 1);
        // dd/MM/yyyy
        if (boundary && digits(text, i, 2) && i + 10 <= text.size() && text[i + 2] == '/' && digits(text, i + 3, 2)
            && text[i + 5] == '/' && digits(text, i + 6, 4) && !digitAt(text, i + 10)) {
            const QDate date(number(text, i + 6, 4), number(text, i + 3, 2), number(text, i, 2));
            if (date.isValid()) {
                const QDate moved = date.addDays(days);
                // "05/03/2026 10:30" moved by 30 days becomes "04/04/2026 10:30": only the ten
                // date characters are replaced, and the time is copied on as it is.
                out += twoDigits(moved.day()) + '/' + twoDigits(moved.month()) + '/' + std::to_string(moved.year());
                i += 10;
                continue;
            }
        }
        // yyyy-MM-dd
        if (boundary && digits(text, i, 4) && i + 10 <= text.size() && text[i + 4] == '-' && digits(text, i + 5, 2)
            && text[i + 7] == '-' && digits(text, i + 8, 2) && !digitAt(text, i + 10)) {
            const QDate date(number(text, i, 4), number(text, i + 5, 2), number(text, i + 8, 2));
            if (date.isValid()) {
                out += date.addDays(days).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
                i += 10;
                continue;
            }
        }
        // A date that fails isValid, such as 31/02/2026, falls through to here and is copied
        // unchanged.
        out += text[i];
        ++i;
    }
    return out;
}

const std::array<const char *, 3> lines{"health", "od", "mact"};
const std::array<const char *, 3> prefixes{"GEN/HC/", "GEN/OD/", "GEN/TP/"};
const std::array<const char *, 8> companies{"Acko GIC", "Bajaj GIC", "Care Insurance", "HDFC Ergo",
                                             "ICICI Lombard", "New India GIC", "SBI GIC", "Star Health"};

} // namespace

std::optional<QDate> referenceDate(const Json &claimsFile)
{
    if (!claimsFile.is_object())
        return std::nullopt;
    const auto it = claimsFile.find("reference_date");
    if (it == claimsFile.end() || !it->is_string())
        return std::nullopt;
    // fromString with this format rejects other layouts and impossible days, which gives none.
    const QDate date = QDate::fromString(QString::fromStdString(it->get<std::string>()), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

void shift(Json &value, std::int64_t days)
{
    if (days == 0)
        return;
    if (value.is_string()) {
        value = shiftText(value.get<std::string>(), days);
    } else if (value.is_array() || value.is_object()) {
        // Ranging over an object visits its values, so keys are never shifted.
        for (Json &child : value)
            shift(child, days);
    }
}

void generateOpenClaims(Json &claimsFile, int perLine, const QDate &today)
{
    if (perLine <= 0 || !claimsFile.is_object())
        return;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        Json &list = claimsFile[lines[l]];
        if (!list.is_array())
            continue;
        std::vector<Json> templates;
        // Templates are copied out first, so claims appended below never become templates and the
        // list does not grow while it is being read.
        for (const Json &claim : list) {
            if (claim.is_object() && claim.value("case_open", false))
                templates.push_back(claim);
        }
        if (templates.empty())
            continue;
        for (int i = 0; i < perLine; ++i) {
            // Templates and companies cycle by index: with three templates, the fourth claim (i =
            // 3) copies the first template again.
            Json claim = templates[static_cast<std::size_t>(i) % templates.size()];
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%06d", i + 1);
            const std::string number = std::string(prefixes[l]) + suffix;
            claim["claim_no"] = number;
            if (claim.contains("_id"))
                claim["_id"] = number;
            claim["company"] = companies[static_cast<std::size_t>(i) % companies.size()];
            // i * 7 % 46 always lies within 0..45 days back; for example, i = 7 gives 49 % 46 = 3.
            claim["allocation_date"] =
                today.addDays(-(i * 7 % 46)).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
            // Progress always lies in 0..100; for example, i = 8 gives 104 % 101 = 3.
            claim["case_progress"] = (i * 13) % 101;
            // Long copied histories would only make the lists heavier; the
            // grids show none of them.
            for (const char *key : {"comments", "appointments", "documents_status", "triggers"}) {
                if (claim.contains(key))
                    claim[key] = Json::array();
            }
            list.push_back(std::move(claim));
        }
    }
}

std::optional<std::string> lengthenCommentHistory(Json &claimsFile, const std::string &line, int count,
                                                  const QDateTime &now)
{
    static const std::array<const char *, 4> tabs{"Insured Tab", "Driver Tab", "Spot Tab", "Hospital Tab"};
    static const std::array<const char *, 3> events{"Visit", "Call", "Document"};
    static const std::array<const char *, 3> authors{"Ravi Kulkarni", "Sneha Patil", "Admin"};
    // Short and long texts, as a real history has: the long ones wrap.
    static const std::array<const char *, 3> texts{
        "Called the insured; a visit is fixed.",
        "Met the insured at residence, statement recorded; the documents asked for are promised by the end of the "
        "week, and the garage is to be visited next.",
        "Documents received."};
    if (!claimsFile.is_object() || !claimsFile.contains(line) || !claimsFile[line].is_array())
        return std::nullopt;
    // Only the first open claim with a text claim number is changed, because the return inside the
    // loop ends the walk there.
    for (Json &claim : claimsFile[line]) {
        if (!claim.is_object() || !claim.value("case_open", false) || !claim.contains("claim_no")
            || !claim["claim_no"].is_string())
            continue;
        if (!claim.contains("comments") || !claim["comments"].is_array())
            claim["comments"] = Json::array();
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            // Comment i+1 is dated i+1 hours before now, so the newest added comment is an hour
            // old.
            const std::string when =
                now.addSecs(-3600 * std::int64_t(i + 1)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
            claim["comments"].push_back(Json::array({when, tabs[at % tabs.size()], events[at % events.size()],
                                                     authors[at % authors.size()],
                                                     std::string(texts[at % texts.size()]) + " (" +
                                                         std::to_string(i + 1) + ")"}));
        }
        return claim["claim_no"].get<std::string>();
    }
    return std::nullopt;
}

} // namespace demo_dates
