#include "data/services/claim_submission_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/query_encoding.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

QCoro::Task<HttpResponse> ClaimSubmissionService::postClaim(QString path, Json formData)
{
    co_return co_await ApiService::authenticatedPost(std::move(path), std::move(formData));
}

QString ClaimSubmissionService::ownName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

QCoro::Task<HttpResponse> ClaimSubmissionService::uploadAttachments(AttachmentUpload upload, QString timeoutMessage)
{
    const QString sharedName = QString::fromLatin1(kSharedName);
    QueryItems query{{QStringLiteral("company_name"), upload.companyName},
                     {QStringLiteral("case_type"), upload.caseType},
                     {QStringLiteral("claim_number"), upload.claimNumber}};
    if (upload.nameInQuery)
        query.append({QStringLiteral("filename"), sharedName});
    HttpRequest request;
    request.method = "POST";
    request.url = ApiConfig::baseUrl() + QStringLiteral("/api/upload-case-files?")
        + (upload.nameInQuery ? QueryEncoding::formQuery(query) : QueryEncoding::uriQuery(query));
    qCInfo(lcFiles).noquote() << "File upload URL: " + request.url;

    if (upload.declaresJson) {
        request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                           {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
    }
    const HttpHeaders signIn = co_await AuthService::getAuthHeaders();
    if (const auto authorization = headerValue(signIn, QStringLiteral("Authorization")))
        request.headers.append({QStringLiteral("Authorization"), *authorization});

    QList<MultipartPart> parts;
    if (!upload.nameInQuery)
        parts.append(MultipartPart::field(QStringLiteral("filename"), sharedName));
    for (const QString &path : std::as_const(upload.files))
        parts.append(MultipartPart::file(QStringLiteral("files"), path, ownName(path),
                                         QStringLiteral("application/octet-stream")));
    request.multipart = std::move(parts);

    // On silence, not on the whole upload: large files on a slow line finish.
    request.silenceTimeout = Clock::interval(120s);
    try {
        co_return co_await HttpSender::send(std::move(request));
    } catch (const TextException &e) {
        if (e.failureKind() == FailureKind::TimeOut)
            throw TextException::withMessage(FailureKind::TimeOut, timeoutMessage);
        throw;
    }
}
