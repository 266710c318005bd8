/*
 * Judges backend answers to claim writes and sends the requests that submit a new claim: the JSON
 * post, the duplicate check on a claim number and the multipart upload of its attachments.
 * postClaim and uploadAttachments both end in judge, which turns BackendAnswer::ofWrite into
 * accepted, refused or unknown. A refused post with a non-2xx status can be logged in detail by
 * logRefusedPost. claimExists throws when the duplicate check cannot say, and a timed-out upload
 * is rethrown with the caller's own message.
 */
#include "data/services/claim_submission_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/duplicate_check_service.h"
#include "data/services/file_upload_service.h"
#include "platform/clock.h"
#include "platform/query_encoding.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Logs the body length, URL and method of a refused post, then the parsed body and, when it is a
// JSON object, its "detail", "errors" and "message" members. A body that does not parse is caught
// here and logged raw from the excerpt instead.
void logRefusedPost(const QString &caseType, const QString &url, const HttpResponse &response)
{
    const QString body = response.bodyExcerpt();
    qCWarning(lcClaims).noquote() << "❌ " + caseType + " Validation error response length: "
            + QString::number(response.body.size());
    qCWarning(lcClaims).noquote() << "❌ Validation error - Check request format";
    qCWarning(lcClaims).noquote() << "❌ Request URL: " + url;
    qCWarning(lcClaims).noquote() << "❌ Request method: POST";
    try {
        const Json details = parseJson(response.body);
        qCWarning(lcClaims).noquote() << "❌ Error details: " + dumpJsonText(details);
        if (details.is_object()) {
            if (details.contains("detail"))
                qCWarning(lcClaims).noquote() << "❌ Validation detail: " + dumpJsonText(details["detail"]);
            if (details.contains("errors"))
                qCWarning(lcClaims).noquote() << "❌ Field errors: " + dumpJsonText(details["errors"]);
            if (details.contains("message"))
                qCWarning(lcClaims).noquote() << "❌ Error message: " + dumpJsonText(details["message"]);
        }
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "❌ Could not parse error response: " + errorText(e);
        qCWarning(lcClaims).noquote() << "❌ Raw error response: " + body;
    }
}

} // namespace

// Status and excerpt are always copied, but detail is set only on failure.
ClaimSubmissionService::Answer ClaimSubmissionService::judge(const HttpResponse &response)
{
    const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
    Answer answer;
    answer.status = response.statusCode;
    answer.bodyExcerpt = response.bodyExcerpt();
    if (outcome.success)
        answer.kind = Answer::Kind::accepted;
    else
        answer.kind = outcome.unknown ? Answer::Kind::unknown : Answer::Kind::refused;
    // For a failed 2xx the body already sits behind outcome.message, so the outcome's words are
    // used; for any other status the raw excerpt is the best reason available.
    if (!outcome.success)
        answer.detail = response.isSuccess() ? outcome.message : answer.bodyExcerpt;
    return answer;
}

QCoro::Task<ClaimSubmissionService::Answer> ClaimSubmissionService::postClaim(QString path, Json formData,
                                                                             QString caseType, bool logRefusal)
{
    const HttpResponse response = co_await ApiService::authenticatedPost(path, std::move(formData), true);
    const Answer answer = judge(response);
    // Only a refusal with a non-2xx status is logged in detail; a 2xx refusal, an unknown answer
    // or an accepted one skips the log.
    if (answer.kind == Answer::Kind::refused && !response.isSuccess() && logRefusal)
        logRefusedPost(caseType, ApiConfig::baseUrl() + path, response);
    co_return answer;
}

QCoro::Task<bool> ClaimSubmissionService::claimExists(QString claimNumber)
{
    const DuplicateCheckService::Answer answer = co_await DuplicateCheckService::check(
        DuplicateCheckService::AnswerShape::boolean, QString::fromLatin1(DuplicateCheckService::kClaimNumberPath),
        QString::fromLatin1(DuplicateCheckService::kClaimNumberParameter), std::move(claimNumber));
    // An unusable answer says neither found nor not found, so it is thrown rather than read as
    // false; an empty problem text is replaced by a generic message.
    if (answer.kind == DuplicateCheckService::Answer::Kind::unusable)
        throw TextException::withMessage(answer.problem.isEmpty() ? QStringLiteral("The server gave no answer")
                                                                  : answer.problem);
    // Every other kind but found, including not found, gives false.
    co_return answer.kind == DuplicateCheckService::Answer::Kind::found;
}

// Both sides are trimmed and their lengths compared first. Only ASCII A-Z are folded to lower
// case, by adding 32, so other letters must match exactly. Example: " ab12 " and "AB12" trim to 4
// characters each, 'A' folds to 'a', and the result is true, while "é" and "É" differ.
bool ClaimSubmissionService::sameClaimNumber(const QString &a, const QString &b)
{
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    if (left.size() != right.size())
        return false;
    const auto folded = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c; };
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (folded(left[i]) != folded(right[i]))
            return false;
    }
    return true;
}

QString ClaimSubmissionService::ownName(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so the max is -1 only when the path has
    // neither; then the whole path is the name. Example: "C:\docs/a.pdf" cuts at the "/" and gives
    // "a.pdf"; a path ending in a separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

QCoro::Task<ClaimSubmissionService::Answer> ClaimSubmissionService::uploadAttachments(AttachmentUpload upload,
                                                                                     QString timeoutMessage)
{
    const QString sharedName = QString::fromLatin1(kSharedName);
    QueryItems query{{QStringLiteral("company_name"), upload.companyName},
                     {QStringLiteral("case_type"), upload.caseType},
                     {QStringLiteral("claim_number"), upload.claimNumber}};
    // The shared name goes last in the query only for lines that name the upload there; otherwise
    // it becomes the first multipart field below.
    if (upload.nameInQuery)
        query.append({QStringLiteral("filename"), sharedName});
    HttpRequest request;
    request.method = "POST";
    // The two lines that differ in naming also differ in query encoding: form encoding with the
    // name in the query, URI-component encoding without it.
    request.url = ApiConfig::baseUrl() + QStringLiteral("/api/upload-case-files?")
        + (upload.nameInQuery ? QueryEncoding::formQuery(query) : QueryEncoding::uriQuery(query));
    qCInfo(lcFiles).noquote() << "File upload URL: " + request.url;

    // Without declaresJson the request starts with no headers at all, and Authorization is the
    // only one added.
    if (upload.declaresJson) {
        request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                           {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
    }
    const HttpHeaders signIn = co_await AuthService::getAuthHeaders();
    // Only the Authorization header is taken from the sign-in headers; when none is held the
    // upload goes out without one.
    if (const auto authorization = headerValue(signIn, QStringLiteral("Authorization")))
        request.headers.append({QStringLiteral("Authorization"), *authorization});

    QList<MultipartPart> parts;
    if (!upload.nameInQuery)
        parts.append(MultipartPart::field(QStringLiteral("filename"), sharedName));
    // Each file becomes one "files" part typed application/octet-stream and named by its own name;
    // an empty file list sends no file parts.
    for (const QString &path : std::as_const(upload.files))
        parts.append(MultipartPart::file(QStringLiteral("files"), path, ownName(path),
                                         QStringLiteral("application/octet-stream")));
    request.multipart = std::move(parts);

    // On silence, not on the whole upload: large files on a slow line finish.
    request.silenceTimeout = Clock::interval(120s);
    try {
        // Held in scope across the await, so it lasts until the answer arrives or the send throws.
        const FileUploadService::Sending sending(upload.caseType, upload.claimNumber, upload.companyName);
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        co_return judge(response);
    } catch (const TextException &e) {
        // Only a timeout is rethrown with the caller's message and kind; any other TextException
        // passes up unchanged.
        if (e.failureKind() == FailureKind::TimeOut)
            throw TextException::withMessage(FailureKind::TimeOut, timeoutMessage);
        throw;
    }
}
