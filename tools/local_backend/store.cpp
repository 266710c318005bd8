/*
 * Keeps the local backend's state in memory: accounts and their login tokens, investigators,
 * appointments per claim number, the claims and activity logs of the health, od and mact lines,
 * and the case-file folders under the state directory. Start-up loads users, investigators and
 * appointments with loadDemoData, then claims with loadClaims, then runs seed. seed writes
 * activity entries for every loaded claim and creates demo case files for claims it can find, so
 * it must run after the claims are loaded. Bad entries are skipped and reported through the
 * warnings list instead of stopping the load. Requests then look up claims by number across lines,
 * append log rows and read them back newest first.
 */
#include "store.h"

#include "claim_rules.h"
#include "documents.h"
#include "text_util.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

namespace {

// Pairs of a claim's boolean flag key and its display label. A label must match the tab text
// (position 1) of an investigator row for seedClaimActivity to credit that investigator with the
// completed tab.
const char *const tabLabels[][2] = {
    {"insured_tab", "Insured Tab"},     {"driver_tab", "Driver Tab"},
    {"garage_tab", "Garage Tab"},       {"spot_tab", "Spot Tab"},
    {"police_tab", "Police Tab"},       {"hospital_tab", "Hospital Tab"},
    {"pharmacy_tab", "Pharmacy Tab"},   {"pathology_tab", "Pathology Tab"},
    {"radiology_tab", "Radiology Tab"}, {"other_consultation_tab", "Other Consultation Tab"},
    {"occupation_tab", "Occupation Tab"}, {"applicant_tab", "Applicant Tab"},
    {"court_tab", "Court Visit Tab"},
};

// Reads one cell of an array row as text. A non-array row, a position past the end or a null cell
// gives an empty string, and other non-strings are JSON-dumped, so 5 becomes "5".
std::string textAt(const Json &row, std::size_t position)
{
    if (!row.is_array() || position >= row.size())
        return {};
    const Json &value = row[position];
    if (value.is_string())
        return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

// The claim's allocation day when it is a real date, else today; the activity
// log must only carry dates the client can read.
QDateTime allocationTime(const Json &claim, const char *clock)
{
    // The clock is an "HH:mm" text. When the claim's allocation_date gives no valid time, today's
    // date is used with that clock.
    const QDateTime at = text_util::localTime(Store::textOf(claim, "allocation_date"), clock);
    if (at.isValid())
        return at;
    return QDateTime(QDate::currentDate(), QTime::fromString(QString::fromLatin1(clock), QStringLiteral("HH:mm")));
}

// A missing or null key gives the fallback; numbers and other non-strings come back as their JSON
// text.
std::string profileText(const Json &user, const char *key, const std::string &fallback = {})
{
    const auto found = user.find(key);
    if (found == user.end() || found->is_null())
        return fallback;
    return found->is_string() ? found->get<std::string>() : found->dump();
}

} // namespace

const std::array<LineNames, 3> &allLines()
{
    // namesOf indexes this array by the Line's numeric value, so the entries must stay in the
    // enum's order. The same order (health, od, mact) decides which line findClaimAnyLine searches
    // first.
    static const std::array<LineNames, 3> lines = {{
        {Line::Health, "health", "health", "HEALTH"},
        {Line::Od, "od", "motor", "MOTOR"},
        {Line::Mact, "mact", "mact", "MACT"},
    }};
    return lines;
}

const LineNames &namesOf(Line line) { return allLines()[static_cast<std::size_t>(line)]; }

// Maps the folded word to a line through fixed synonyms. For example "theft" and "cattle" give Od
// and "tppd" gives Mact; any other word gives nullopt.
std::optional<Line> lineFromWord(const std::string &word)
{
    const std::string w = text_util::folded(word);
    if (w == "health" || w == "reimbursement" || w == "health-pa")
        return Line::Health;
    if (w == "motor" || w == "od" || w == "pa" || w == "theft" || w == "od-pa" || w == "cattle" || w == "rcu" ||
        w == "pay and recovery" || w == "full")
        return Line::Od;
    if (w == "mact" || w == "tpp" || w == "injury" || w == "death" || w == "tppd")
        return Line::Mact;
    return std::nullopt;
}

Store::Store(std::filesystem::path stateDir, std::string appointmentToken)
    : m_stateDir(std::move(stateDir))
    , m_appointmentToken(std::move(appointmentToken))
{
}

void Store::loadDemoData(const Json &data, std::vector<std::string> &warnings)
{
    if (!data.is_object())
        throw std::runtime_error("the demo data must be a JSON object");

    // Users are numbered from 1 counting skipped entries too, so the third listed user with no _id
    // gets "user-3".
    int number = 0;
    for (const Json &user : data.value("users", Json::array())) {
        ++number;
        const std::string username = user.is_object() ? profileText(user, "username") : std::string();
        const std::string password = user.is_object() ? profileText(user, "password") : std::string();
        if (username.empty() || password.empty()) {
            warnings.push_back("user " + std::to_string(number) + " skipped: it needs a username and a password");
            continue;
        }
        // account() compares names case-insensitively, so "Ann" and "ann" count as the same user
        // and the later entry is skipped.
        if (account(username)) {
            warnings.push_back("user " + username + " skipped: listed twice");
            continue;
        }
        const std::string created = profileText(user, "created_at", "2026-01-05T09:00:00.000");
        Json profile = Json::object();
        profile["_id"] = profileText(user, "_id", "user-" + std::to_string(number));
        profile["username"] = username;
        profile["email"] = profileText(user, "email");
        profile["phone"] = profileText(user, "phone");
        profile["role"] = profileText(user, "role", "employee");
        profile["full_name"] = profileText(user, "full_name", username);
        // department is set only when the entry has the key, while the other profile fields always
        // exist and fall back to defaults; updated_at falls back to created_at.
        if (user.contains("department"))
            profile["department"] = profileText(user, "department");
        profile["status"] = profileText(user, "status", "active");
        profile["created_at"] = created;
        profile["updated_at"] = profileText(user, "updated_at", created);
        profile["last_login"] = profileText(user, "last_login", text_util::lastLoginText(QDateTime::currentDateTime()));
        addAccount({password, std::move(profile)});
    }

    for (const Json &investigator : data.value("investigators", Json::array())) {
        if (!investigator.is_object() || !investigator.contains("Investigators") ||
            !investigator["Investigators"].is_string()) {
            warnings.push_back("an investigator without a text \"Investigators\" name was skipped");
            continue;
        }
        m_investigators.push_back(investigator);
    }

    // Appointments are an object keyed by claim number; lists that are not arrays, and entries
    // that are not objects, are dropped without a warning.
    const Json appointments = data.value("appointments", Json::object());
    if (appointments.is_object()) {
        for (const auto &[claimNo, list] : appointments.items()) {
            if (!list.is_array())
                continue;
            for (const Json &appointment : list) {
                if (appointment.is_object())
                    m_appointments[claimNo].push_back(appointment);
            }
        }
    }
}

// A line missing from the file is skipped silently, while a line that is present but not a list
// gets a warning.
void Store::loadClaims(const Json &file, std::vector<std::string> &warnings)
{
    if (!file.is_object())
        throw std::runtime_error("the claims file must be a JSON object with \"health\", \"od\" and \"mact\" lists");
    for (const auto &names : allLines()) {
        const auto list = file.find(names.path);
        if (list == file.end())
            continue;
        if (!list->is_array()) {
            warnings.push_back(std::string("\"") + names.path + "\" is not a list; no claims of that line");
            continue;
        }
        // Numbers seen so far, so a list of thousands is checked in one pass.
        std::unordered_set<std::string> seen;
        // Numbers already loaded for this line are seeded into the set, so calling loadClaims
        // again never duplicates a claim. Duplicates are checked per line only, so the same number
        // on two lines loads twice, and findClaimAnyLine then returns the earlier line.
        for (const Json &existing : claims(names.line))
            seen.insert(textOf(existing, "claim_no"));
        for (const Json &claim : *list) {
            const std::string claimNo = claim.is_object() ? textOf(claim, "claim_no") : std::string();
            if (claimNo.empty()) {
                warnings.push_back(std::string(names.path) + " claim without a claim_no skipped");
                continue;
            }
            // The rule check runs before the duplicate check, so a rejected claim does not take
            // its number and a later valid copy still loads.
            if (const auto problem = claim_rules::problem(names.line, claim)) {
                warnings.push_back(std::string(names.path) + " claim " + claimNo + " skipped: " + *problem);
                continue;
            }
            if (!seen.insert(claimNo).second) {
                warnings.push_back(std::string(names.path) + " claim " + claimNo + " skipped: listed twice");
                continue;
            }
            claims(names.line).push_back(claim);
        }
    }
}

void Store::seed(const Json &data, std::vector<std::string> &warnings)
{
    // Every claim gets its activity entries before the case files are made; seedCaseFiles looks
    // claims up by number, so it needs the claims already loaded.
    for (const auto &names : allLines()) {
        for (const Json &claim : claims(names.line))
            seedClaimActivity(names.line, claim);
    }
    seedCaseFiles(data, warnings);
}

void Store::seedClaimActivity(Line line, const Json &claim)
{
    const std::string claimNo = textOf(claim, "claim_no");
    // Creation is logged on the allocation day at 10:00, and later fallbacks are placed relative
    // to that day.
    const QDateTime created = allocationTime(claim, "10:00");
    log(line, claimNo, "claim_created", "New claim " + claimNo + " created",
        "Company: " + textOf(claim, "company") + ", case type: " + textOf(claim, "case_type"), created);

    std::map<std::string, std::string> investigatorOfTab;
    for (const Json &row : claim.value("investigators", Json::array())) {
        // Investigator rows are positional: 0 name, 1 tab, 2 date, 3 clock, 4 status, 7 assigner.
        // Only rows with at least five cells and status "active" count. A missing assigner cell
        // leaves "Assigned by " with nothing after it.
        if (!row.is_array() || row.size() < 5 || text_util::folded(textAt(row, 4)) != "active")
            continue;
        const std::string name = textAt(row, 0);
        const std::string tab = textAt(row, 1);
        // A later active row for the same tab replaces the earlier name, so the last one listed
        // gets credit for completing the tab.
        investigatorOfTab[tab] = name;
        QDateTime at = text_util::localTime(textAt(row, 2), textAt(row, 3));
        log(line, claimNo, "investigator_assigned", name + " assigned to " + tab, "Assigned by " + textAt(row, 7),
            at.isValid() ? at : created.addSecs(30 * 60));
    }

    for (const auto &[key, label] : tabLabels) {
        const auto flag = claim.find(key);
        // Only a real boolean true counts; a string "true" or a missing flag logs nothing.
        if (flag == claim.end() || !flag->is_boolean() || !flag->get<bool>())
            continue;
        const auto by = investigatorOfTab.find(label);
        log(line, claimNo, "tab_completed", std::string(label) + " completed",
            std::string(label) + " completed" + (by == investigatorOfTab.end() ? "" : " by " + by->second),
            allocationTime(claim, "17:00"));
    }

    for (const Json &row : claim.value("documents_status", Json::array())) {
        // Document rows are positional: 0 document, 1 for whom, 2 status, 3 date, 4 clock. The
        // status must fold to "recieved", spelled as the rows and generated-letter logs spell it;
        // undated rows fall back to 16:00.
        if (!row.is_array() || text_util::folded(textAt(row, 2)) != "recieved")
            continue;
        const std::string document = textAt(row, 0);
        QDateTime at = text_util::localTime(textAt(row, 3), textAt(row, 4));
        log(line, claimNo, "document_completed", document + " status updated to Recieved",
            document + " received for " + textAt(row, 1), at.isValid() ? at : allocationTime(claim, "16:00"));
    }

    // Appointments listed on the claim itself serve the appointment look-up
    // when the demo data has none of its own for that claim.
    auto &known = m_appointments[claimNo];
    // The lookup above creates an empty entry for every seeded claim, so any appointment list from
    // loadDemoData, loaded earlier, always takes precedence.
    if (!known.empty())
        return;
    for (const Json &row : claim.value("appointments", Json::array())) {
        if (row.is_object()) {
            known.push_back(row);
        } else if (row.is_array() && row.size() >= 4) {
            known.push_back(Json{{"appointment_date", textAt(row, 0)},
                                 {"appointment_time", textAt(row, 1)},
                                 {"contact_name", textAt(row, 2)},
                                 {"location", textAt(row, 3)},
                                 {"contact_number", textAt(row, 4)},
                                 {"status", row.size() > 5 ? textAt(row, 5) : "scheduled"},
                                 {"created_at", text_util::appointmentStampText(allocationTime(claim, "09:00"))},
                                 {"created_by", "Admin"}});
        }
    }
}

void Store::seedCaseFiles(const Json &data, std::vector<std::string> &warnings)
{
    for (const Json &entry : data.value("case_files", Json::array())) {
        const std::string claimNo = entry.is_object() ? textOf(entry, "claim_no") : std::string();
        // An entry that is not an object, or has no claim_no, looks up an empty number and is
        // reported as an unknown claim.
        const auto found = findClaimAnyLine(claimNo);
        if (!found) {
            warnings.push_back("case files of unknown claim \"" + claimNo + "\" skipped");
            continue;
        }
        const Json &claim = *found->second;
        const std::string company = textOf(claim, "company");
        const std::string caseType = textOf(claim, "case_type");
        // The folder follows the stored claim's company and case type, the same layout the file
        // routes use.
        const auto folder = caseFileDir(company, caseType, claimNo);
        std::filesystem::create_directories(folder);
        for (const Json &file : entry.value("files", Json::array())) {
            // A name, or {"name": ..., "pages": n} for a PDF of several pages.
            const Json name = file.is_object() ? file.value("name", Json()) : file;
            if (!name.is_string())
                continue;
            // pages is clamped to 1..500, so 900 gives 500 and 0 gives 1; a missing or non-integer
            // pages value gives 1.
            const int pages = file.is_object() && file.value("pages", Json()).is_number_integer()
                ? std::clamp(file["pages"].get<int>(), 1, 500)
                : 1;
            const auto path = folder / text_util::safeSegment(name.get<std::string>());
            if (std::filesystem::exists(path))
                continue; // a kept state folder keeps what it holds
            const std::string fileName = path.filename().string();
            std::string bytes;
            // The content type chosen from the file name picks a PDF with the claim's summary, a
            // Word document with three fields, or a one-line text file.
            if (documents::contentTypeFor(fileName) == "application/pdf") {
                bytes = documents::pdf(fileName, {"Demo case file of claim " + claimNo, "Company: " + company,
                                                  "Case type: " + caseType, "Insured: " + textOf(claim, "insured_name"),
                                                  "", "Generated by the local backend for demonstrations."},
                                       pages);
            } else if (documents::contentTypeFor(fileName).find("wordprocessingml") != std::string::npos) {
                bytes = documents::docx(fileName, "Demo case file of claim " + claimNo,
                                        {{"Company", company}, {"Case type", caseType},
                                         {"Insured", textOf(claim, "insured_name")}});
            } else {
                bytes = "Demo case file " + fileName + " of claim " + claimNo + "\n";
            }
            std::ofstream(path, std::ios::binary) << bytes;
        }
    }
}

Account *Store::account(const std::string &username)
{
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const Account &a) {
        // Linear, case-insensitive search on the profile's username; the returned pointer refers
        // to the stored account, or is null when none matches.
        return text_util::lower(a.profile.value("username", "")) == text_util::lower(username);
    });
    return found == m_accounts.end() ? nullptr : &*found;
}

Account &Store::addAccount(Account account)
{
    m_accounts.push_back(std::move(account));
    return m_accounts.back();
}

std::string Store::issueToken(const std::string &username)
{
    // The token maps to a username rather than to an account, so each lookup finds the account by
    // name again. One user may hold any number of tokens.
    std::string token = text_util::randomHex(32);
    m_tokens[token] = username;
    return token;
}

const Account *Store::accountForToken(const std::string &token)
{
    const auto found = m_tokens.find(token);
    // Null when the token is unknown or no account of that name is found.
    return found == m_tokens.end() ? nullptr : account(found->second);
}

std::size_t Store::expireTokens(const std::string &username)
{
    // An empty username removes every token. Otherwise only tokens whose stored name equals it
    // exactly are removed. Returns how many were removed.
    return std::erase_if(m_tokens, [&username](const auto &entry) {
        return username.empty() || entry.second == username;
    });
}

Json Store::appointmentsOf(const std::string &claimNo) const
{
    // Returns a copy as a JSON array; a claim number with no entry gives an empty array and,
    // unlike operator[], adds no entry.
    Json list = Json::array();
    const auto found = m_appointments.find(claimNo);
    if (found != m_appointments.end()) {
        for (const Json &appointment : found->second)
            list.push_back(appointment);
    }
    return list;
}

Json *Store::findClaim(Line line, const std::string &claimNo)
{
    // Linear search returning the first claim with that number, as a pointer into the line's list.
    for (Json &claim : claims(line)) {
        if (textOf(claim, "claim_no") == claimNo)
            return &claim;
    }
    return nullptr;
}

std::optional<std::pair<Line, Json *>> Store::findClaimAnyLine(const std::string &claimNo)
{
    for (const auto &names : allLines()) {
        if (Json *claim = findClaim(names.line, claimNo))
            return std::make_pair(names.line, claim);
    }
    return std::nullopt;
}

// Only a boolean true counts as open; a missing flag, or a value such as "true" or 1, counts as
// closed.
bool Store::isOpen(const Json &claim)
{
    const auto flag = claim.find("case_open");
    return flag != claim.end() && flag->is_boolean() && flag->get<bool>();
}

// Unlike textAt, non-string values give an empty string, so a numeric claim_no of 123 reads as ""
// and loadClaims skips that claim as having no claim_no.
std::string Store::textOf(const Json &claim, const char *key)
{
    const auto found = claim.find(key);
    return found != claim.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void Store::log(Line line, const std::string &claimNo, const std::string &event, const std::string &message,
                const std::string &detail, const QDateTime &when)
{
    // Row layout: claim number, day text, clock text, event, message, "Admin", detail. The time is
    // also kept beside the row so logRows can sort by it.
    Json row = {claimNo, text_util::dayText(when), text_util::clockText(when), event, message, "Admin", detail};
    m_logs[index(line)].push_back({when, std::move(row)});
}

Json Store::logRows(Line line) const
{
    std::vector<const LogEntry *> entries;
    for (const LogEntry &entry : m_logs[index(line)])
        entries.push_back(&entry);
    // Newest first. stable_sort keeps equal times in insertion order, so a claim's tab
    // completions, all logged at 17:00, stay in tabLabels order.
    std::stable_sort(entries.begin(), entries.end(), [](const LogEntry *a, const LogEntry *b) { return a->when > b->when; });
    Json rows = Json::array();
    for (const LogEntry *entry : entries)
        rows.push_back(entry->row);
    return rows;
}

std::filesystem::path Store::caseFileDir(const std::string &company, const std::string &caseType,
                                         const std::string &claimNo) const
{
    // Claims without a company keep their files apart from every named company's
    // (a company called "_" included), so no two claims share a folder that way.
    const std::filesystem::path root = text_util::trimmed(company).empty()
        ? m_stateDir / "case_files_without_company"
        : m_stateDir / "case_files" / text_util::safeSegment(company, "_");
    // For example, a blank or whitespace-only company with case type T and claim 7 gives
    // case_files_without_company/T/7 under the state folder, while a named company adds its
    // sanitised name under case_files.
    return root / text_util::safeSegment(caseType, "_") / text_util::safeSegment(claimNo, "_");
}

std::string Store::publicPath(const std::filesystem::path &file) const
{
    // Gives the path relative to the state folder with forward slashes; a file at
    // case_files/A/T/7/a.pdf inside the state folder becomes "case_files/A/T/7/a.pdf".
    return std::filesystem::relative(file, m_stateDir).generic_string();
}
