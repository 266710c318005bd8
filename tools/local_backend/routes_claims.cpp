// Claim lists, the claim life cycle (create, update, close, reopen),
// investigators and their assignments, and the duplicate checks.
#include "claim_rules.h"
#include "router.h"
#include "text_util.h"

#include <cctype>

namespace {

using text_util::folded;

// Lifecycle keys change only through closing and reopening: an update sent from
// a stale copy must not reopen or un-close a claim.
constexpr const char *lifecycleKeys[] = {"case_open", "case_result", "case_close_date", "case_close__comments",
                                         "final_progress_at_close"};

void refuseUnreadable(Line line, const Json &body)
{
    // The problem text is sent both as the message and as "detail", with status 422.
    if (const auto problem = claim_rules::problem(line, body))
        throw HttpError(422, *problem, {{"detail", *problem}});
}

// Writes the body's members into the claim; the claim keeps its number and id.
void mergeInto(Json &claim, const Json &body, bool keepLifecycle)
{
    // claim_no and _id are saved first so a body cannot renumber the claim. An identity member the
    // claim lacked is erased after the merge, so a body cannot add one either.
    const Json identity = {{"claim_no", claim.value("claim_no", Json())}, {"_id", claim.value("_id", Json())}};
    Json lifecycle = Json::object();
    for (const char *key : lifecycleKeys) {
        if (claim.contains(key))
            lifecycle[key] = claim[key];
    }
    // Body members replace claim members of the same name; other claim members stay.
    for (const auto &[key, value] : body.items())
        claim[key] = value;
    for (const auto &[key, value] : identity.items()) {
        if (value.is_null())
            claim.erase(key);
        else
            claim[key] = value;
    }
    // Example with keepLifecycle: claim {claim_no "C1", case_open false} and body {claim_no "C2",
    // case_open true, x 1} end as {claim_no "C1", case_open false, x 1}. A lifecycle key the claim
    // lacked is erased, so the body cannot introduce one.
    if (keepLifecycle) {
        for (const char *key : lifecycleKeys) {
            if (lifecycle.contains(key))
                claim[key] = lifecycle[key];
            else
                claim.erase(key);
        }
    }
}

std::string cell(const Json &row, std::size_t position)
{
    // A row that is not an array, too short, or holds a non-text cell at that position gives "".
    if (!row.is_array() || position >= row.size() || !row[position].is_string())
        return {};
    return row[position].get<std::string>();
}

// Row layout: 0 investigator name, 1 tab, 4 status; a row needs at least five cells to be active.
bool isActiveRow(const Json &row) { return row.is_array() && row.size() >= 5 && folded(cell(row, 4)) == "active"; }

Json investigatorRow(const std::string &name, const std::string &tab, const std::string &by)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Eight cells: name, tab, day, clock, status "active", two empty cells, and who assigned (cell
    // 7, read by the creation log). An empty `by` becomes "Admin".
    return Json{name, tab, text_util::dayText(now), text_util::clockText(now), "active", "", "", by.empty() ? "Admin" : by};
}

Json &investigatorRows(Json &claim)
{
    // A missing or non-array value is replaced by an empty array; the returned reference points
    // into the claim.
    if (!claim.contains("investigators") || !claim["investigators"].is_array())
        claim["investigators"] = Json::array();
    return claim["investigators"];
}

void rememberTab(Json &claim, Line line, const std::string &tab, const std::string &name)
{
    // Only Health claims keep investigator_dict, mapping each tab to its current name; a later
    // assignment overwrites the tab's entry.
    if (line != Line::Health)
        return;
    if (!claim.contains("investigator_dict") || !claim["investigator_dict"].is_object())
        claim["investigator_dict"] = Json::object();
    claim["investigator_dict"][tab] = name;
}

// Gives `tab` to `name`: the tab's current rows become "reassigned" and one
// active row is added. Assigning the current investigator again changes nothing.
bool assign(Json &claim, Line line, const std::string &name, const std::string &tab, const std::string &by)
{
    // Example: rows hold Ann active on Tab1. Assigning "ann" to Tab1 returns false and changes
    // nothing, since names compare folded. Assigning Bob marks Ann's row "reassigned" and appends
    // Bob's active row. Tabs compare exactly.
    Json &rows = investigatorRows(claim);
    for (const Json &row : rows) {
        if (isActiveRow(row) && cell(row, 1) == tab && folded(cell(row, 0)) == folded(name))
            return false;
    }
    for (Json &row : rows) {
        if (isActiveRow(row) && cell(row, 1) == tab)
            row[4] = "reassigned";
    }
    rows.push_back(investigatorRow(name, tab, by));
    rememberTab(claim, line, tab, name);
    // Callers write a log entry only when this returns true.
    return true;
}

bool isAssignedTo(const Json &claim, const std::string &name)
{
    // An active row with the name on any tab counts, as does any text value of investigator_dict;
    // names compare folded.
    for (const Json &row : claim.value("investigators", Json::array())) {
        if (isActiveRow(row) && folded(cell(row, 0)) == folded(name))
            return true;
    }
    const Json dict = claim.value("investigator_dict", Json::object());
    if (dict.is_object()) {
        for (const auto &[tab, assigned] : dict.items()) {
            if (assigned.is_string() && folded(assigned.get<std::string>()) == folded(name))
                return true;
        }
    }
    return false;
}

// The new OD form posts its choices as [tab, name] pairs; the claim keeps
// them in the row layout every reader expects, without the "N/A" tabs.
void normaliseNewClaim(Json &claim, Line line)
{
    // For OD, each two-cell [tab, name] pair becomes a full row by "Admin", and pairs whose
    // trimmed name is empty or "N/A" are dropped. Example: ["Tab1", " Ann "] becomes Ann active on
    // Tab1, while ["Tab2", "N/A"] is removed. Rows of any other size are kept as sent.
    Json &rows = investigatorRows(claim);
    if (line == Line::Od) {
        Json normalised = Json::array();
        for (const Json &row : rows) {
            if (!row.is_array() || row.size() != 2) {
                normalised.push_back(row);
                continue;
            }
            const std::string name = text_util::trimmed(cell(row, 1));
            if (!name.empty() && name != "N/A")
                normalised.push_back(investigatorRow(name, cell(row, 0), "Admin"));
        }
        rows = normalised;
    }
    // A Health claim posted without investigator_dict, or with null, gets one built from its
    // active rows; a dict the form sent is kept.
    if (line == Line::Health && (!claim.contains("investigator_dict") || claim["investigator_dict"].is_null())) {
        for (const Json &row : rows) {
            if (isActiveRow(row))
                rememberTab(claim, line, cell(row, 1), cell(row, 0));
        }
    }
}

Line claimLine(Store &store, const std::string &caseOf, const std::string &claimNo, Json *&claim)
{
    // The case_of word is tried first; when it names no line, or the claim is not in that line,
    // every line is searched.
    if (const auto line = lineFromWord(caseOf)) {
        claim = store.findClaim(*line, claimNo);
        if (claim)
            return *line;
    }
    if (const auto found = store.findClaimAnyLine(claimNo)) {
        // `claim` points into the store's list and is used by the caller while the route still
        // holds the store lock.
        claim = found->second;
        return found->first;
    }
    throw HttpError(404, "Claim not found: " + claimNo);
}

std::string authorName(const Caller &caller)
{
    // An anonymous caller is written as "Admin"; otherwise the full name is used, or the username
    // when the full name is empty.
    if (!caller.account)
        return "Admin";
    const std::string fullName = caller.account->profile.value("full_name", "");
    return fullName.empty() ? caller.username() : fullName;
}

void addLineRoutes(Router &router, const LineNames &names)
{
    Store &store = router.store();
    const Line line = names.line;
    const std::string path = names.path;

    // The client repeats this fetch without a token after a 401, so it is served either way.
    router.get("/api/fetch-open-" + path, Access::OptionalToken, [&store, line](const auto &, auto &res, const Caller &) {
        // Whole claim objects are returned, with no paging or filtering beyond open or closed.
        Json list = Json::array();
        for (const Json &claim : store.claims(line)) {
            if (Store::isOpen(claim))
                list.push_back(claim);
        }
        replyJson(res, 200, list);
    });

    router.get("/api/fetch-close-" + path, Access::Token, [&store, line](const auto &, auto &res, const Caller &) {
        Json list = Json::array();
        for (const Json &claim : store.claims(line)) {
            if (!Store::isOpen(claim))
                list.push_back(claim);
        }
        replyJson(res, 200, list);
    });

    router.post("/api/upload-form-" + path, Access::Token, [&store, line](const auto &req, auto &res, const Caller &caller) {
        Json claim = objectBody(req);
        if (!claim_rules::mayCreate(caller.role(), line))
            throw HttpError(403, "Your role may not create claims of this line");
        refuseUnreadable(line, claim);
        const std::string claimNo = text_util::trimmed(Store::textOf(claim, "claim_no"));
        if (claimNo.empty())
            throw HttpError(422, "claim_no is required", {{"detail", "claim_no is required"}});
        if (store.findClaim(line, claimNo))
            throw HttpError(409, "Claim number already exists: " + claimNo);
        claim["claim_no"] = claimNo;
        // _id defaults to the claim number when absent or null.
        if (!claim.contains("_id") || claim["_id"].is_null())
            claim["_id"] = claimNo;
        if (!claim.contains("claim_of") || claim["claim_of"].is_null())
            claim["claim_of"] = namesOf(line).claimOf;
        claim["case_open"] = true; // a new claim is open, whatever the form said
        normaliseNewClaim(claim, line);
        // A copy goes into the store; the local `claim` is used below only for logging.
        store.claims(line).push_back(claim);
        store.log(line, claimNo, "claim_created", "New claim " + claimNo + " created",
                  "Company: " + Store::textOf(claim, "company") + ", case type: " + Store::textOf(claim, "case_type"));
        // One log entry per active row, after normalising, so dropped "N/A" tabs are never logged.
        for (const Json &row : claim["investigators"]) {
            if (isActiveRow(row))
                store.log(line, claimNo, "investigator_assigned", cell(row, 0) + " assigned to " + cell(row, 1),
                          "Assigned by " + cell(row, 7));
        }
        replyJson(res, 200, {{"success", true}, {"message", "Claim created successfully"}, {"claim_no", claimNo}});
    });

    router.put("/api/update-form-" + path, Access::Token, [&store, line](const auto &req, auto &res, const Caller &) {
        // No role check here; mergeInto keeps the lifecycle keys, so an update cannot open or
        // close a claim.
        const std::string claimNo = requiredParam(req, "form_id");
        Json *claim = store.findClaim(line, claimNo);
        if (!claim)
            throw HttpError(404, "Form not found: " + claimNo, {{"detail", "Form not found"}});
        const Json body = objectBody(req);
        refuseUnreadable(line, body);
        mergeInto(*claim, body, true);
        store.log(line, claimNo, "claim_updated", "Claim " + claimNo + " updated", "Claim details updated");
        replyJson(res, 200, {{"success", true}, {"message", "Form updated successfully"}});
    });

    router.put("/api/close-claim-" + path, Access::Token, [&store, line](const auto &req, auto &res, const Caller &caller) {
        // The form_id check comes before the role check, so a missing form_id answers 400 even for
        // a refused role.
        const std::string claimNo = requiredParam(req, "form_id");
        if (!claim_rules::mayClose(caller.role()))
            throw HttpError(403, "Your role may not close claims");
        Json *claim = store.findClaim(line, claimNo);
        if (!claim || !Store::isOpen(*claim))
            throw HttpError(404, "Claim not found or already closed: " + claimNo);
        // An empty or blank body is allowed. Lifecycle keys in a body are taken as sent
        // (keepLifecycle false), then the query values below override them.
        const Json body = text_util::trimmed(req.body).empty() ? Json::object() : objectBody(req);
        refuseUnreadable(line, body);
        mergeInto(*claim, body, false);
        const QDateTime now = QDateTime::currentDateTime();
        (*claim)["case_open"] = false;
        if (req.has_param("case_result"))
            (*claim)["case_result"] = param(req, "case_result");
        if (req.has_param("case_close__comments"))
            (*claim)["case_close__comments"] = param(req, "case_close__comments");
        // A close date already present, from the body or an earlier state, is kept; otherwise
        // today is written.
        if (Store::textOf(*claim, "case_close_date").empty())
            (*claim)["case_close_date"] = text_util::dayText(now);
        // Freezes the progress at close; reopening leaves this member as it is.
        if (claim->contains("case_progress"))
            (*claim)["final_progress_at_close"] = (*claim)["case_progress"];
        store.log(line, claimNo, "claim_closed", "Claim " + claimNo + " closed",
                  "Result: " + Store::textOf(*claim, "case_result"), now);
        replyJson(res, 200, {{"success", true}, {"message", "Claim closed successfully"}});
    });

    router.put("/api/reopen-claim-" + path, Access::Token, [&store, line](const auto &req, auto &res, const Caller &caller) {
        const std::string claimNo = requiredParam(req, "form_id");
        const std::string comment = text_util::trimmed(param(req, "reopen_comments"));
        if (!claim_rules::mayClose(caller.role()))
            throw HttpError(403, "Your role may not reopen claims");
        // Only a closed claim of this line can be reopened; an open or unknown one answers 404.
        Json *claim = store.findClaim(line, claimNo);
        if (!claim || Store::isOpen(*claim))
            throw HttpError(404, "Claim not found or not closed: " + claimNo);
        const QDateTime now = QDateTime::currentDateTime();
        (*claim)["case_open"] = true;
        (*claim)["case_result"] = "";
        (*claim)["case_close_date"] = "";
        (*claim)["case_close__comments"] = "";
        if (!comment.empty()) {
            if (!claim->contains("comments") || !(*claim)["comments"].is_array())
                (*claim)["comments"] = Json::array();
            (*claim)["comments"].push_back(Json{now.toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toStdString(),
                                                "General", "Case reopened", authorName(caller), comment});
        }
        // The log entry is written even when no comment was sent.
        store.log(line, claimNo, "claim_reopened", "Claim " + claimNo + " reopened", comment, now);
        replyJson(res, 200, {{"success", true}, {"message", "Claim reopened successfully"}});
    });
}

void addInvestigatorRoutes(Router &router)
{
    Store &store = router.store();

    router.get("/api/fetch-all-investigators", Access::OptionalToken, [&store](const auto &, auto &res, const Caller &) {
        replyJson(res, 200, store.investigators());
    });

    // One lambda serves both routes; `open` chooses whether open or closed claims of every line
    // are listed.
    for (const bool open : {true, false}) {
        const std::string path = open ? "/api/fetch-all-open-claims-by-investigator"
                                      : "/api/fetch-all-closed-claims-by-investigator";
        router.get(path, Access::Token, [&store, open](const auto &req, auto &res, const Caller &) {
            const std::string name = requiredParam(req, "investigator_name");
            Json list = Json::array();
            for (const auto &names : allLines()) {
                for (const Json &claim : store.claims(names.line)) {
                    if (Store::isOpen(claim) == open && isAssignedTo(claim, name))
                        list.push_back(claim);
                }
            }
            replyJson(res, 200, list);
        });
    }

    router.put("/api/assign-investigator-to-tab", Access::OptionalToken, [&store](const auto &req, auto &res, const Caller &) {
        // Runs with or without a token; the answer is success even when the investigator already
        // held the tab and nothing changed.
        const std::string claimNo = requiredParam(req, "form_id");
        const std::string name = requiredParam(req, "investigator_name");
        const std::string tab = requiredParam(req, "tab_name");
        Json *claim = nullptr;
        const Line line = claimLine(store, param(req, "case_of"), claimNo, claim);
        if (assign(*claim, line, name, tab, text_util::trimmed(param(req, "assigned_by"))))
            store.log(line, claimNo, "investigator_assigned", name + " assigned to " + tab, "Assigned by " + param(req, "assigned_by"));
        replyJson(res, 200, {{"success", true}, {"message", "Investigator assigned successfully"}});
    });

    router.put("/api/reassign-investigator-tab", Access::OptionalToken, [&store](const auto &req, auto &res, const Caller &) {
        const std::string claimNo = requiredParam(req, "form_id");
        // oldName appears only in the log text; assign replaces whoever holds the tab, whether or
        // not it is oldName.
        const std::string oldName = requiredParam(req, "old_investigator");
        const std::string newName = requiredParam(req, "new_investigator");
        const std::string tab = requiredParam(req, "tab_name");
        Json *claim = nullptr;
        const Line line = claimLine(store, param(req, "case_of"), claimNo, claim);
        if (assign(*claim, line, newName, tab, text_util::trimmed(param(req, "changed_by"))))
            store.log(line, claimNo, "investigator_reassigned", oldName + " replaced by " + newName + " on " + tab,
                      "Changed by " + param(req, "changed_by"));
        replyJson(res, 200, {{"success", true}, {"message", "Investigator reassigned successfully"}});
    });
}

// Registration numbers match whatever blanks and dashes were typed.
std::string registrationKey(const std::string &text)
{
    // Example: "mh 12-ab 1234" gives "MH12AB1234". Bytes outside ASCII are not alphanumeric in the
    // default C locale and are dropped.
    std::string key;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

void addDuplicateChecks(Router &router)
{
    Store &store = router.store();

    router.get("/api/check-claim-no-exists", Access::OptionalToken, [&store](const auto &req, auto &res, const Caller &) {
        // The folded vehicle_number value is compared with each claim's claim_no across every
        // line; the answer is a bare true or false.
        const std::string wanted = folded(requiredParam(req, "vehicle_number"));
        bool found = false;
        for (const auto &names : allLines()) {
            for (const Json &claim : store.claims(names.line))
                found = found || folded(Store::textOf(claim, "claim_no")) == wanted;
        }
        replyJson(res, 200, found);
    });

    // `registration` picks registrationKey instead of folded for both the query value and the
    // stored value.
    struct NameCheck {
        const char *path;
        const char *param;
        std::vector<const char *> keys; // claim keys compared, in every line that has them
        bool registration;
    };
    const std::vector<NameCheck> checks = {
        {"/api/check-insured-name-exists", "insured_name", {"insured_name"}, false},
        {"/api/check-driver-name-exists", "driver_name", {"driver_name"}, false},
        {"/api/check-claimant-name-exists", "claimant_name", {"applicant_name"}, false},
        {"/api/check-fir-number-exists", "fir_number", {"fir_no"}, false},
        {"/api/check-petition-number-exists", "petition_number", {"petition_no"}, false},
        {"/api/check-iv-reg-no-exists", "vehicle_number", {"iv_reg_no"}, true},
    };
    // The answer is the number of the first claim holding the value, or null.
    for (const NameCheck &check : checks) {
        // `check` is captured by value because the vector of checks is local and gone once
        // registration ends.
        router.get(check.path, Access::OptionalToken, [&store, check](const auto &req, auto &res, const Caller &) {
            const std::string value = requiredParam(req, check.param);
            const auto key = [&](const std::string &text) { return check.registration ? registrationKey(text) : folded(text); };
            const std::string wanted = key(value);
            for (const auto &names : allLines()) {
                for (const Json &claim : store.claims(names.line)) {
                    for (const char *field : check.keys) {
                        const std::string held = Store::textOf(claim, field);
                        // Empty stored values are skipped, so a blank field never matches, even
                        // when the key of the query value is empty.
                        if (!held.empty() && key(held) == wanted) {
                            // The first match wins, in the order of allLines and of each line's
                            // claim list.
                            replyJson(res, 200, Store::textOf(claim, "claim_no"));
                            return;
                        }
                    }
                }
            }
            // A JSON null, not an empty string, means no claim holds the value.
            replyJson(res, 200, nullptr);
        });
    }
}

} // namespace

void addClaimRoutes(Router &router)
{
    // Per-line routes are registered first, then the routes shared by every line.
    for (const auto &names : allLines())
        addLineRoutes(router, names);
    addInvestigatorRoutes(router);
    addDuplicateChecks(router);
}
