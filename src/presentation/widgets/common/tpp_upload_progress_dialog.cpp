/*
 * Submits a TPP claim in two uploads, each a coroutine on the shared ClaimSubmissionDialog base.
 * uploadFormData posts the claim's form data to the MACT endpoint. uploadFiles sends the
 * attachments as a multipart request to the case-files endpoint, with the claim identified in the
 * query string. Both report through the base's status text and progress values, redrawing after
 * each change, and both check after every await that the dialog still exists, ending quietly if it
 * is gone. Any failure, an HTTP error status included, is logged and rethrown as a TextException
 * whose message names the step that failed.
 */
#include "presentation/widgets/common/tpp_upload_progress_dialog.h"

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
    // The dialog can be deleted while a request is pending, so each co_await below is followed by
    // a check of this pointer that returns without throwing rather than touching members of a dead
    // object.
    QPointer<TPPUploadProgressDialog> self(this);
    setStatus(QStringLiteral("Submitting TPP claim form..."));
    // A small nonzero value shows the form step as started before the server answers.
    setFormProgress(0.1);
    redraw();
    qCInfo(lcClaims).noquote() << "=== UPLOADING TPP FORM DATA ===";
    qCInfo(lcClaims).noquote() << "Claim Number: " + m_args.claimNumber;
    qCInfo(lcClaims).noquote() << "Company: " + m_args.companyName;
    qCInfo(lcClaims).noquote() << "Case Type: " + m_args.caseType;
    qCInfo(lcClaims).noquote() << "Form Data Keys: " + formKeysText();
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
        qCInfo(lcClaims).noquote() << "TPP Form upload response body: " + response.bodyText();
        // Only 200 and 201 count as success; any other status becomes an error below.
        if (response.statusCode == 200 || response.statusCode == 201) {
            setFormProgress(1.0);
            setStatus(QStringLiteral("TPP form submitted successfully"));
            redraw();
            qCInfo(lcClaims).noquote() << "TPP Form uploaded successfully";
            co_return;
        }
        // These exceptions are caught by the handler below, so the caller's message is always the
        // step's prefix followed by the caught error's text.
        if (response.statusCode == 403)
            throw TextException::withMessage(
                QStringLiteral("Access denied. You do not have permission to upload claims."));
        throw TextException::withMessage(QStringLiteral("TPP Form upload failed: ")
                                         + QString::number(response.statusCode) + QStringLiteral(" - ")
                                         + response.bodyText());
    } catch (const std::exception &e) {
        // Missing sign-in, rejected statuses and errors thrown by the awaited services all end
        // here and leave with the same prefix.
        qCWarning(lcClaims).noquote() << "TPP Form upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to submit TPP form: ") + errorText(e));
    }
}

QCoro::Task<> TPPUploadProgressDialog::uploadFiles()
{
    QPointer<TPPUploadProgressDialog> self(this);
    setStatus(QStringLiteral("Uploading files..."));
    setFileProgress(0.0);
    redraw();
    qCInfo(lcFiles).noquote() << "=== UPLOADING TPP FILES ===";
    qCInfo(lcFiles).noquote() << "Number of files: " + QString::number(m_args.attachments.size());
    try {
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));

        // The claim is identified in the URL, not in the multipart body, and the filename sent is
        // fixed whatever the attachments are called.
        const QueryItems query{{QStringLiteral("company_name"), m_args.companyName},
                               {QStringLiteral("case_type"), m_args.caseType},
                               {QStringLiteral("claim_number"), m_args.claimNumber},
                               {QStringLiteral("filename"), QStringLiteral("Attached_Files")}};
        HttpRequest request;
        request.method = "POST";
        request.url = ApiConfig::baseUrl() + QStringLiteral("/api/upload-case-files?") + QueryEncoding::formQuery(query);
        qCInfo(lcFiles).noquote() << "TPP File upload URL: " + request.url;

        // Only the Authorization header is copied from the sign-in headers; when none is returned,
        // the request is sent without one.
        const HttpHeaders signIn = co_await AuthService::getAuthHeaders();
        if (!self)
            co_return;
        if (const auto authorization = headerValue(signIn, QStringLiteral("Authorization")))
            request.headers.append({QStringLiteral("Authorization"), *authorization});

        QList<MultipartPart> parts;
        addAttachmentParts(parts, QStringLiteral("Added TPP file: "));
        request.multipart = std::move(parts);

        const HttpResponse response = co_await sendUpload(std::move(request), QStringLiteral("TPP File upload timed out"));
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "TPP File upload response status: " + QString::number(response.statusCode);
        qCInfo(lcFiles).noquote() << "TPP File upload response body: " + response.bodyText();
        // File progress goes straight from 0 to 1 on success; this step reports nothing in
        // between.
        if (response.statusCode == 200 || response.statusCode == 201) {
            setFileProgress(1.0);
            setStatus(QStringLiteral("TPP files uploaded successfully"));
            redraw();
            qCInfo(lcFiles).noquote() << "TPP Files uploaded successfully";
            co_return;
        }
        if (response.statusCode == 403)
            throw TextException::withMessage(
                QStringLiteral("Access denied. You do not have permission to upload files."));
        throw TextException::withMessage(QStringLiteral("TPP File upload failed: ")
                                         + QString::number(response.statusCode) + QStringLiteral(" - ")
                                         + response.bodyText());
    } catch (const std::exception &e) {
        // The same wrapping as the form step, with the file step's prefix.
        qCWarning(lcFiles).noquote() << "TPP File upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to upload TPP files: ") + errorText(e));
    }
}
