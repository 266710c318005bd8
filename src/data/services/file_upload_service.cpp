#include "data/services/file_upload_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

namespace {
void call(const FileUploadService::TextCallback &callback, const QString &text)
{
    if (callback)
        callback(text);
}

} // namespace

bool FileUploadService::replyTextSaysSuccess(const QString &text)
{
    const QString lower = text.toLower();
    // "Upload unsuccessful" and "File not saved" contain the success words too.
    if (lower.contains(QLatin1String("unsuccessful")) || lower.contains(QLatin1String("not saved"))
        || lower.contains(QLatin1String("fail")))
        return false;
    return lower.contains(QLatin1String("success")) || lower.contains(QLatin1String("saved"));
}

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
        const QString body = response.bodyText();
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Status: %1").arg(response.statusCode);
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Body: ") + body.left(2000);

        // 201 Created is a stored upload too: calling it a failure would invite a
        // retry that uploads the same files again.
        if (response.statusCode != 200 && response.statusCode != 201) {
            call(onError, QStringLiteral("❌ Upload failed: %1 - ").arg(response.statusCode) + body);
            co_return false;
        }

        QString verdictText = body;
        Json decoded;
        bool isObject = false;
        try {
            decoded = parseJson(response.body);
            isObject = decoded.is_object();
        } catch (const std::exception &) {
            isObject = false;
        }
        if (isObject && decoded.contains("success")) {
            const Json *message = JsonRead::find(decoded, "message");
            if (decoded["success"] == Json(true)) {
                call(onStatus, QStringLiteral("✅ Upload successful: ") + (message ? jsonValueText(*message) : QString()));
                co_return true;
            }
            call(onError, QStringLiteral("⚠️ Upload failed: ")
                              + (message ? jsonValueText(*message) : QStringLiteral("Unknown error")));
            co_return false;
        }
        if (isObject) {
            if (const Json *message = JsonRead::find(decoded, "message"))
                verdictText = jsonValueText(*message);
        }
        if (replyTextSaysSuccess(verdictText)) {
            call(onStatus, QStringLiteral("✅ Upload successful: ") + verdictText);
            co_return true;
        }
        call(onError, QStringLiteral("⚠️ Upload failed: ") + verdictText);
    } catch (const std::exception &e) {
        call(onError, QStringLiteral("🔥 Upload error: ") + errorText(e));
    }
    co_return false;
}
