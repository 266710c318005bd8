#include "data/services/file_upload_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

namespace {
void call(const FileUploadService::TextCallback &callback, const QString &text)
{
    if (callback)
        callback(text);
}

} // namespace

QCoro::Task<bool> FileUploadService::uploadFiles(QString caseType, QString claimNumber, QString companyName,
                                                 QStringList fileNames, QString sharedName, QStringList filePaths,
                                                 TextCallback onError, TextCallback onStatus)
{
    try {
        const QueryItems query{{QStringLiteral("company_name"), companyName},
                               {QStringLiteral("case_type"), caseType},
                               {QStringLiteral("claim_number"), claimNumber},
                               {QStringLiteral("filename"), sharedName}};
        const QString url = AuthService::baseUrl() + QStringLiteral("/api/upload-case-files?") + QueryEncoding::formQuery(query);
        qCInfo(lcFiles).noquote() << QStringLiteral("Upload URL: ") + url;
        qCInfo(lcFiles).noquote() << QStringLiteral("Company: ") + companyName + QStringLiteral(", Case Type: ") + caseType
                + QStringLiteral(", Claim: ") + claimNumber + QStringLiteral(", Filename: ") + sharedName;

        if (fileNames.size() < filePaths.size())
            throw TextException::withMessage(QStringLiteral("Every file needs a name: %1 files, %2 names")
                                                 .arg(filePaths.size())
                                                 .arg(fileNames.size()));

        const HttpHeaders auth = co_await AuthService::getAuthHeaders();
        HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                            {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
        if (const auto bearer = headerValue(auth, QStringLiteral("Authorization")))
            headers.append({QStringLiteral("Authorization"), *bearer});

        QList<MultipartPart> parts;
        for (qsizetype i = 0; i < filePaths.size(); ++i)
            parts.append(MultipartPart::file(QStringLiteral("files"), filePaths[i], fileNames[i],
                                             QStringLiteral("application/octet-stream")));

        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = std::move(headers);
        request.multipart = std::move(parts);

        call(onStatus, QStringLiteral("📤 Uploading %1 file(s)...").arg(filePaths.size()));
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Status: %1").arg(response.statusCode);
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Body: ") + response.bodyExcerpt();

        // The one success rule of writes: a proxy's page or a text answer is
        // no confirmation that the files were stored.
        const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
        if (outcome.success) {
            call(onStatus, QStringLiteral("✅ Upload successful: ") + outcome.message);
            co_return true;
        }
        if (!response.isSuccess())
            call(onError, QStringLiteral("❌ Upload failed: %1 - ").arg(response.statusCode) + outcome.message);
        else
            call(onError, QStringLiteral("⚠️ Upload failed: ") + outcome.message);
    } catch (const std::exception &e) {
        call(onError, QStringLiteral("🔥 Upload error: ") + errorText(e));
    }
    co_return false;
}
