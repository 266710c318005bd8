#include "data/services/file_upload_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/document_service.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

namespace {
void call(const FileUploadService::TextCallback &callback, const QString &text)
{
    if (callback)
        callback(text);
}

} // namespace

QCoro::Task<FileUploadService::Result> FileUploadService::uploadFiles(QString caseType, QString claimNumber, QString companyName,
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
            co_return Result::accepted;
        }
        if (!response.isSuccess())
            call(onError, QStringLiteral("❌ Upload failed: %1 - ").arg(response.statusCode) + outcome.message);
        else
            call(onError, QStringLiteral("⚠️ Upload failed: ") + outcome.message);
        co_return outcome.unknown ? Result::unknown : Result::refused;
    } catch (const std::exception &e) {
        call(onError, QStringLiteral("🔥 Upload error: ") + errorText(e));
        co_return BackendAnswer::failed(e).unknown ? Result::unknown : Result::refused;
    }
}

QCoro::Task<QSet<QString>> FileUploadService::heldFileNames(QString caseType, QString claimNumber, QString companyName)
{
    qCInfo(lcFiles).noquote() << "Asking which files claim " + claimNumber + " holds before sending them again";
    QList<FileInfo> held;
    try {
        auto listing = DocumentService::instance().fetchUploadedFilesList(std::move(caseType), claimNumber,
                                                                          std::move(companyName));
        held = co_await std::move(listing);
    } catch (const std::exception &e) {
        const QString why = BackendAnswer::failureText(e);
        qCWarning(lcFiles).noquote() << "Could not list the files of claim " + claimNumber + ": " + why;
        throw TextException::withMessage(
            QStringLiteral("Could not check which files were already received, so none were sent again: ") + why);
    }
    QSet<QString> names;
    for (const FileInfo &file : std::as_const(held))
        names.insert(file.fileName);
    co_return names;
}
