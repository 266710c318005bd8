#include "presentation/widgets/submission/tpp_upload_progress_dialog.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/query_encoding.h"

#include <QPointer>

namespace {
const QString kMactEndpoint = QStringLiteral("/api/upload-form-mact");
} // namespace

TPPUploadProgressDialog::TPPUploadProgressDialog(ClaimSubmissionArguments arguments, QWidget *parent)
    : ClaimSubmissionDialog(std::move(arguments),
                            Texts{QStringLiteral("Uploading TPP Claim"), QStringLiteral("TPP Form Submission")}, parent)
{
}

QCoro::Task<bool> TPPUploadProgressDialog::show(const QWidget *context, ClaimSubmissionArguments arguments)
{
    return present(context, new TPPUploadProgressDialog(std::move(arguments)));
}

QCoro::Task<> TPPUploadProgressDialog::uploadFormData()
{
    QPointer<TPPUploadProgressDialog> self(this);
    beginStep(Step::Form, QStringLiteral("Submitting TPP claim form..."),
              QStringLiteral("=== UPLOADING TPP FORM DATA ==="));
    try {
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));
        qCInfo(lcClaims).noquote() << "=== SENDING TPP FORM DATA ===";
        qCInfo(lcClaims).noquote() << "Form data: " + dumpJsonText(m_args.formData);
        qCInfo(lcClaims).noquote() << "=== SENDING TO UPLOAD-FORM-MACT ENDPOINT ===";
        qCInfo(lcClaims).noquote() << "Endpoint: " + kMactEndpoint;
        qCInfo(lcClaims).noquote() << "Form data keys: " + formKeysText();
        qCInfo(lcClaims).noquote() << "Form data length: " + QString::number(m_args.formData.size());

        const HttpResponse response = co_await ApiService::authenticatedPost(kMactEndpoint, m_args.formData);
        if (!self)
            co_return;
        qCInfo(lcClaims).noquote() << "TPP Form upload response status: " + QString::number(response.statusCode);
        qCInfo(lcClaims).noquote() << "TPP Form upload response body: " + response.bodyExcerpt();
        if (completeStep(Step::Form, response, QStringLiteral("TPP form submitted successfully"),
                         QStringLiteral("TPP Form uploaded successfully")))
            co_return;
        if (response.statusCode == 403)
            throw TextException::withMessage(
                QStringLiteral("Access denied. You do not have permission to upload claims."));
        throw refusal(QStringLiteral("TPP Form upload failed: "), response);
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "TPP Form upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to submit TPP form: ") + errorText(e));
    }
}

QCoro::Task<> TPPUploadProgressDialog::uploadFiles()
{
    QPointer<TPPUploadProgressDialog> self(this);
    beginStep(Step::Files, QStringLiteral("Uploading files..."), QStringLiteral("=== UPLOADING TPP FILES ==="));
    try {
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));

        const QueryItems query{{QStringLiteral("company_name"), m_args.companyName},
                               {QStringLiteral("case_type"), m_args.caseType},
                               {QStringLiteral("claim_number"), m_args.claimNumber},
                               {QStringLiteral("filename"), QStringLiteral("Attached_Files")}};
        HttpRequest request;
        request.method = "POST";
        request.url = ApiConfig::baseUrl() + QStringLiteral("/api/upload-case-files?") + QueryEncoding::formQuery(query);
        qCInfo(lcFiles).noquote() << "TPP File upload URL: " + request.url;

        const HttpHeaders signIn = co_await AuthService::getAuthHeaders();
        if (!self)
            co_return;
        appendBearer(request.headers, signIn);

        QList<MultipartPart> parts;
        addAttachmentParts(parts, QStringLiteral("Added TPP file: "));
        request.multipart = std::move(parts);

        const HttpResponse response = co_await sendUpload(std::move(request), QStringLiteral("TPP File upload timed out"));
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "TPP File upload response status: " + QString::number(response.statusCode);
        qCInfo(lcFiles).noquote() << "TPP File upload response body: " + response.bodyExcerpt();
        if (completeStep(Step::Files, response, QStringLiteral("TPP files uploaded successfully"),
                         QStringLiteral("TPP Files uploaded successfully")))
            co_return;
        if (response.statusCode == 403)
            throw TextException::withMessage(
                QStringLiteral("Access denied. You do not have permission to upload files."));
        throw refusal(QStringLiteral("TPP File upload failed: "), response);
    } catch (const std::exception &e) {
        qCWarning(lcFiles).noquote() << "TPP File upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to upload TPP files: ") + errorText(e));
    }
}
