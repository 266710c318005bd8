/*
 * Sends the assign and reassign requests for a claim's investigation tabs and runs the assignment
 * step after a new claim is posted. Both requests are PUTs carrying only query items and the auth
 * headers, built by sendPut. assignTab and reassignTab pass them through judgedAnswerOf, which
 * turns either a response or an exception into a TabAnswer by BackendAnswer's rules.
 * assignFromForm walks the form's investigator rows one request at a time and tracks them by
 * rowKey in a Report. A later run passes that Report back so accepted rows are skipped and unknown
 * ones are first settled through heldRows, which reads the claim from its line's open list.
 */
#include "data/services/investigator_assignment_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/mongo_service.h"
#include "platform/query_encoding.h"

#include <QStringList>

#include <optional>

namespace {

// Wraps names and tabs in double quotes for log and warning texts.
QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A text element of a row: none when null; anything else but text is malformed.
std::optional<QString> rowText(const Json &row, size_t index)
{
    // Callers ask only indexes 0 and 1 of rows already checked to hold at least two elements.
    const Json &value = row.at(index);
    if (value.is_null())
        return std::nullopt;
    // Thrown outside assignFromForm's per-row try, so a number or object in place of a tab or name
    // ends the whole run through its outer catch.
    if (!value.is_string())
        throw TextException::withMessage(QStringLiteral("An investigator row holds a %1 where text belongs")
                                             .arg(QString::fromLatin1(value.type_name())));
    return toQString(value.get<std::string>());
}

// `noDeadline` is set only by assignFromForm's own requests; assign and reassign send with the
// default.
QCoro::Task<HttpResponse> sendPut(QString path, QueryItems query, bool noDeadline = false)
{
    HttpRequest request;
    request.method = "PUT";
    // All parameters travel in the query, form-encoded after '?'; the request has no body.
    request.url = ApiConfig::baseUrl() + path + QLatin1Char('?') + QueryEncoding::formQuery(query);
    // The headers come wholly from getAuthHeaders; nothing else is added.
    request.headers = co_await AuthService::getAuthHeaders();
    request.noDeadline = noDeadline;
    co_return co_await HttpSender::send(std::move(request));
}

// Shared by assign and assignFromForm, so both send the same five items with assigned_by fixed to
// "Admin".
QueryItems assignQuery(const QString &formId, const QString &investigatorName, const QString &tabName,
                       const QString &caseOf)
{
    return {{QStringLiteral("form_id"), formId},
            {QStringLiteral("investigator_name"), investigatorName},
            {QStringLiteral("tab_name"), tabName},
            {QStringLiteral("case_of"), caseOf},
            {QStringLiteral("assigned_by"), QStringLiteral("Admin")}};
}

const QString kAssignPath = QStringLiteral("/api/assign-investigator-to-tab");

} // namespace

// Exact, case-sensitive matches: "motor" gives "MOTOR" but "Motor" falls through to "MACT", as
// does an empty case type.
QString InvestigatorAssignmentService::caseOfForCaseType(const QString &caseType)
{
    static const QStringList motor{QStringLiteral("OD"),    QStringLiteral("Theft"), QStringLiteral("PA"),
                                   QStringLiteral("OD-PA"), QStringLiteral("Cattle"), QStringLiteral("RCU"),
                                   QStringLiteral("Pay and Recovery"), QStringLiteral("full"),
                                   QStringLiteral("motor")};
    static const QStringList health{QStringLiteral("health"), QStringLiteral("Reimbursement"),
                                    QStringLiteral("Health-PA")};
    if (motor.contains(caseType))
        return QStringLiteral("MOTOR");
    if (health.contains(caseType))
        return QStringLiteral("HEALTH");
    return QStringLiteral("MACT");
}

QCoro::Task<HttpResponse> InvestigatorAssignmentService::assign(QString formId, QString investigatorName,
                                                                QString tabName, QString caseOf)
{
    QueryItems query = assignQuery(formId, investigatorName, tabName, caseOf);
    co_return co_await sendPut(kAssignPath, std::move(query));
}

QCoro::Task<HttpResponse> InvestigatorAssignmentService::reassign(QString formId, QString oldInvestigator,
                                                                  QString newInvestigator, QString tabName,
                                                                  QString caseOf)
{
    // Names both the old and the new investigator, and marks the change with changed_by "Admin".
    QueryItems query{{QStringLiteral("form_id"), formId},
                     {QStringLiteral("old_investigator"), oldInvestigator},
                     {QStringLiteral("new_investigator"), newInvestigator},
                     {QStringLiteral("tab_name"), tabName},
                     {QStringLiteral("case_of"), caseOf},
                     {QStringLiteral("changed_by"), QStringLiteral("Admin")}};
    co_return co_await sendPut(QStringLiteral("/api/reassign-investigator-tab"), std::move(query));
}

namespace {
using TabAnswer = InvestigatorAssignmentService::TabAnswer;

// Status and body are always kept. The backend's message is kept as the reason only when the write
// was not accepted, and `failure` stays empty because an answer came.
TabAnswer judged(const HttpResponse &response)
{
    const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
    return {outcome.success, outcome.unknown, response.statusCode, response.bodyText(),
            outcome.success ? QString() : outcome.message, {}};
}

// Status 0 and an empty body mark that no answer came; whether the outcome is unknown (for example
// a timeout) comes from BackendAnswer::failed.
TabAnswer judged(const std::exception &error)
{
    const BackendAnswer::Outcome outcome = BackendAnswer::failed(error);
    return {false, outcome.unknown, 0, {}, outcome.message, errorText(error)};
}

// Catches exceptions derived from std::exception, so a request that throws such an error still
// yields a TabAnswer instead of a failed task.
QCoro::Task<TabAnswer> judgedAnswerOf(QCoro::Task<HttpResponse> sending)
{
    try {
        const HttpResponse response = co_await std::move(sending);
        co_return judged(response);
    } catch (const std::exception &error) {
        co_return judged(error);
    }
}
} // namespace

QCoro::Task<InvestigatorAssignmentService::TabAnswer>
InvestigatorAssignmentService::assignTab(QString formId, QString investigatorName, QString tabName, QString caseOf)
{
    return judgedAnswerOf(assign(std::move(formId), std::move(investigatorName), std::move(tabName), std::move(caseOf)));
}

QCoro::Task<InvestigatorAssignmentService::TabAnswer>
InvestigatorAssignmentService::reassignTab(QString formId, QString oldInvestigator, QString newInvestigator,
                                           QString tabName, QString caseOf)
{
    return judgedAnswerOf(reassign(std::move(formId), std::move(oldInvestigator), std::move(newInvestigator),
                                   std::move(tabName), std::move(caseOf)));
}

// The 0x1f separator keeps tab "A" with name "BC" apart from tab "AB" with name "C"; a plain join
// would give both "ABC".
QString InvestigatorAssignmentService::rowKey(const QString &tab, const QString &name)
{
    return tab + QChar(0x1f) + name;
}

namespace {
// Returns the rows of the first claim with that number. It throws when no claim matches, so a
// claim missing from the open list is never read as holding no rows, which would send every
// unknown row again.
template <typename Record>
QSet<QString> heldRowsIn(const QList<Record> &claims, const QString &claimNumber)
{
    for (const Record &claim : claims) {
        if (claim.claim_no != claimNumber)
            continue;
        QSet<QString> held;
        for (const Json &row : claim.investigators)
            held.insert(InvestigatorAssignmentService::rowKey(InvestigatorRow::tab(row), InvestigatorRow::name(row)));
        return held;
    }
    throw TextException::withMessage(QStringLiteral("claim ") + claimNumber + QStringLiteral(" is not in the open list"));
}
} // namespace

// MOTOR reads the OD list and HEALTH the health list; any other value reads the MACT list,
// matching caseOfForCaseType's fallback.
QCoro::Task<QSet<QString>> InvestigatorAssignmentService::heldRows(QString claimNumber, QString caseOf)
{
    const MongoService lists;
    if (caseOf == QLatin1String("MOTOR")) {
        auto reading = lists.getOdForms();
        co_return heldRowsIn(co_await std::move(reading), claimNumber);
    }
    if (caseOf == QLatin1String("HEALTH")) {
        auto reading = lists.getHealthForms();
        co_return heldRowsIn(co_await std::move(reading), claimNumber);
    }
    auto reading = lists.getMactForms();
    co_return heldRowsIn(co_await std::move(reading), claimNumber);
}

QCoro::Task<InvestigatorAssignmentService::Report> InvestigatorAssignmentService::assignFromForm(
    Json formData, QString caseType, WarningCallback onWarning, QSet<QString> alreadyAssigned, QSet<QString> unknown)
{
    // Seeded with the rows of earlier runs, so the returned report holds every accepted row and
    // can be passed back whole next time.
    Report report;
    report.assigned = std::move(alreadyAssigned);
    // Every warning is both recorded and forwarded; `onWarning` may be empty.
    const auto warn = [&onWarning, &report](const QString &text) {
        report.failures << text;
        if (onWarning)
            onWarning(text);
    };
    // Never guessed: the next run reads the claim before sending it again.
    const auto unknownRow = [&report, &warn](const QString &tab, const QString &name, const QString &reason) {
        qCWarning(lcClaims).noquote() << "❓ Outcome of assigning investigator " + quoted(name) + " to tab "
                + quoted(tab) + " unknown: " + reason;
        report.unknown.insert(rowKey(tab, name));
        warn("It is not known whether investigator " + quoted(name) + " was assigned to " + quoted(tab) + ": "
             + reason);
    };
    try {
        qCInfo(lcClaims).noquote() << "=== ASSIGNING INVESTIGATORS ===";
        // A non-object form, a missing "investigators" key or an empty list returns quietly. Any
        // other value that is not an array is reported as malformed below.
        const Json *rows = formData.is_object() ? JsonRead::find(formData, "investigators") : nullptr;
        if (!rows || (rows->is_array() && rows->empty())) {
            qCInfo(lcClaims).noquote() << "No investigators to assign";
            co_return report;
        }
        if (!rows->is_array())
            throw TextException::withMessage(QStringLiteral("\"investigators\" is not a list of rows"));
        // A missing or empty claim number returns quietly, while a claim_no that is not text ends
        // the run with a warning.
        const Json *claimValue = JsonRead::find(formData, "claim_no");
        if (claimValue && !claimValue->is_string())
            throw TextException::withMessage(QStringLiteral("\"claim_no\" is not text"));
        const std::optional<QString> claimNumber =
            claimValue ? std::optional<QString>(toQString(claimValue->get<std::string>())) : std::nullopt;
        if (!claimNumber || claimNumber->isEmpty()) {
            qCInfo(lcClaims).noquote() << "No claim number found for investigator assignment";
            co_return report;
        }

        const QString caseOf = caseOfForCaseType(caseType);
        // MOTOR rows are [tab, name] and other lines' rows are [name, tab]. A motor row ["Spot
        // survey", "Inv A"] has tab "Spot survey"; a health row ["Inv A", "Hospital"] has tab
        // "Hospital".
        const bool tabFirst = caseOf == QLatin1String("MOTOR");
        qCInfo(lcClaims).noquote() << "Claim Number: " + *claimNumber;
        qCInfo(lcClaims).noquote() << "Case Type: " + caseOf;
        qCInfo(lcClaims).noquote() << "Investigators to assign: " + dumpJsonText(*rows);
        // Settled once, before the loop, with a single read of the claim.
        if (!unknown.isEmpty()) {
            // An earlier request may have been done: the backend's rows tell.
            try {
                auto reading = heldRows(*claimNumber, caseOf);
                const QSet<QString> held = co_await std::move(reading);
                // A held key joins `assigned` and is skipped below. A key the claim lacks is
                // simply dropped, so the loop sends it again.
                for (const QString &key : std::as_const(unknown)) {
                    if (held.contains(key))
                        report.assigned.insert(key);
                }
                unknown.clear();
            } catch (const std::exception &e) {
                qCWarning(lcClaims).noquote() << "❌ Could not read the investigators of claim " + *claimNumber + ": "
                        + errorText(e);
                // When the read fails, every unknown row stays unknown, so the loop skips it and a
                // later run tries to settle it again.
                report.unknown = unknown;
                warn("It is not known whether the earlier assignments of claim " + *claimNumber
                     + " were made, and the claim could not be read: " + errorText(e));
            }
        }

        // Copied: the loop awaits, and the rows must not change under it.
        const Json list = *rows;
        for (const Json &row : list) {
            if (!row.is_array())
                throw TextException::withMessage(QStringLiteral("An investigator row is not a list"));
            // Rows of fewer than two elements are skipped without a warning.
            if (row.size() < 2)
                continue;
            const std::optional<QString> tab = rowText(row, tabFirst ? 0 : 1);
            const std::optional<QString> name = rowText(row, tabFirst ? 1 : 0);
            // A null tab or name, an empty name or "N/A" means no investigator was chosen for that
            // tab; an empty tab is not skipped.
            if (!tab || !name || name->isEmpty() || *name == QLatin1String("N/A"))
                continue;
            // Done on an earlier run: a retry never assigns twice.
            if (report.assigned.contains(rowKey(*tab, *name)) || report.unknown.contains(rowKey(*tab, *name)))
                continue;

            qCInfo(lcClaims).noquote() << "Assigning investigator " + quoted(*name) + " to tab " + quoted(*tab);
            try {
                // A new claim's assignment waits as long as the server takes:
                // the submission's Cancel is the way out, and a repeat after a
                // deadline could assign twice.
                QueryItems query = assignQuery(*claimNumber, *name, *tab, caseOf);
                const HttpResponse response = co_await sendPut(kAssignPath, std::move(query), true);
                // Three outcomes: accepted rows go to `assigned`, unknown ones to `unknown`, and
                // refused ones only to the failures.
                const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
                if (outcome.success) {
                    report.assigned.insert(rowKey(*tab, *name));
                    qCInfo(lcClaims).noquote()
                        << "✅ Successfully assigned investigator " + quoted(*name) + " to tab " + quoted(*tab);
                } else if (outcome.unknown) {
                    unknownRow(*tab, *name, outcome.message);
                } else {
                    qCWarning(lcClaims).noquote()
                        << "❌ Failed to assign investigator " + quoted(*name) + " to tab " + quoted(*tab) + ": "
                            + QString::number(response.statusCode) + " - " + response.bodyExcerpt();
                    warn("Failed to assign investigator " + quoted(*name) + " to " + quoted(*tab) + ": "
                         + outcome.message);
                }
            } catch (const std::exception &e) {
                // A failure whose outcome is unknown, such as a line broken after sending, is kept
                // apart from a plain error. Either way the loop goes on to the next row.
                if (BackendAnswer::failed(e).unknown) {
                    unknownRow(*tab, *name, errorText(e));
                    continue;
                }
                qCWarning(lcClaims).noquote() << "❌ Error assigning investigator " + quoted(*name) + " to tab "
                        + quoted(*tab) + ": " + errorText(e);
                warn("Error assigning investigator " + quoted(*name) + " to " + quoted(*tab) + ": " + errorText(e));
            }
        }
        qCInfo(lcClaims).noquote() << "=== INVESTIGATOR ASSIGNMENT COMPLETED ===";
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "❌ Error in investigator assignment: " + errorText(e);
        warn("Error assigning investigators: " + errorText(e));
    }
    co_return report;
}
