#include "presentation/widgets/submission/upload_progress_dialog.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_config.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "platform/query_encoding.h"

#include <QPointer>
#include <QStringList>

namespace {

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

UploadProgressDialog::UploadProgressDialog(ClaimSubmissionArguments arguments, QWidget *parent)
    : ClaimSubmissionDialog(std::move(arguments), Texts{QStringLiteral("Uploading Claim"), QStringLiteral("Form Submission")},
                            parent)
{
}

QCoro::Task<bool> UploadProgressDialog::show(const QWidget *context, ClaimSubmissionArguments arguments)
{
    return present(context, new UploadProgressDialog(std::move(arguments)));
}

QString UploadProgressDialog::endpointFor(const std::optional<QString> &claimOf, const QString &caseType)
{
    static const QStringList odFallback{QStringLiteral("OD"),     QStringLiteral("Theft"), QStringLiteral("OD-PA"),
                                        QStringLiteral("Cattle"), QStringLiteral("RCU"),   QStringLiteral("full"),
                                        QStringLiteral("motor")};
    if (claimOf == QLatin1String("HEALTH")) {
        qCInfo(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-HEALTH ENDPOINT (claim_of=HEALTH)";
        return QStringLiteral("/api/upload-form-health");
    }
    if (claimOf == QLatin1String("MOTOR") || claimOf == QLatin1String("OD")) {
        qCInfo(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-OD ENDPOINT (claim_of=MOTOR/OD)";
        return QStringLiteral("/api/upload-form-od");
    }
    if (claimOf == QLatin1String("MACT") || claimOf == QLatin1String("TPP")) {
        qCInfo(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-MACT ENDPOINT (claim_of=MACT/TPP)";
        return QStringLiteral("/api/upload-form-mact");
    }
    if (caseType == QLatin1String("Reimbursement") || caseType == QLatin1String("health")) {
        qCInfo(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-HEALTH (case_type)";
        return QStringLiteral("/api/upload-form-health");
    }
    if (odFallback.contains(caseType)) {
        qCInfo(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-OD (case_type)";
        return QStringLiteral("/api/upload-form-od");
    }
    qCInfo(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-MACT (case_type)";
    return QStringLiteral("/api/upload-form-mact");
}

QCoro::Task<> UploadProgressDialog::uploadFormData()
{
    QPointer<UploadProgressDialog> self(this);
    beginStep(Step::Form, QStringLiteral("Submitting claim form..."), QStringLiteral("=== UPLOADING FORM DATA ==="));
    try {
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));

        std::optional<QString> claimOf;
        if (const Json *value = JsonRead::find(m_args.formData, "claim_of"); value && value->is_string())
            claimOf = toQString(value->get<std::string>());
        qCInfo(lcClaims).noquote() << "=== SENDING FORM DATA ===";
        qCInfo(lcClaims).noquote() << "Form data: " + dumpJsonText(m_args.formData);
        qCInfo(lcClaims).noquote() << "🔍 claim_of value: " + claimOf.value_or(QStringLiteral("null"));
        qCInfo(lcClaims).noquote() << "🔍 case_type value: " + m_args.caseType;
        const QString path = endpointFor(claimOf, m_args.caseType);
        qCInfo(lcClaims).noquote() << "📡 Final endpoint: " + path;
        qCInfo(lcClaims).noquote() << "Form data keys: " + formKeysText();
        qCInfo(lcClaims).noquote() << "Form data length: " + QString::number(m_args.formData.size());

        const HttpResponse response = co_await ApiService::authenticatedPost(path, m_args.formData);
        if (!self)
            co_return;
        qCInfo(lcClaims).noquote() << "Form upload response status: " + QString::number(response.statusCode);
        qCInfo(lcClaims).noquote() << "Form upload response body: " + response.bodyExcerpt();
        qCInfo(lcClaims).noquote() << "Form upload response headers: " + redactedHeaders(response.headers);

        if (completeStep(Step::Form, response, QStringLiteral("Form submitted successfully"),
                         QStringLiteral("Form uploaded successfully")))
            co_return;
        if (response.statusCode == 401 || response.statusCode == 403)
            throw TextException::withMessage(QStringLiteral("Authentication failed. Please login again."));
        logRefusedPost(m_args.caseType, ApiConfig::baseUrl() + path, response);
        throw refusal(QStringLiteral("Form upload failed: "), response);
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "Form upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to submit form: ") + errorText(e));
    }
}

QCoro::Task<> UploadProgressDialog::uploadFiles()
{
    QPointer<UploadProgressDialog> self(this);
    beginStep(Step::Files, QStringLiteral("Uploading files..."), QStringLiteral("=== UPLOADING FILES ==="));
    try {
        const QueryItems query{{QStringLiteral("company_name"), m_args.companyName},
                               {QStringLiteral("case_type"), m_args.caseType},
                               {QStringLiteral("claim_number"), m_args.claimNumber}};
        HttpRequest request;
        request.method = "POST";
        request.url = ApiConfig::baseUrl() + QStringLiteral("/api/upload-case-files?") + QueryEncoding::uriQuery(query);
        qCInfo(lcFiles).noquote() << "File upload URL: " + request.url;

        const HttpHeaders signIn = co_await AuthService::getAuthHeaders();
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "=== GETTING AUTH HEADERS ===";
        request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                           {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
        appendBearer(request.headers, signIn);

        QList<MultipartPart> parts{MultipartPart::field(QStringLiteral("filename"), QStringLiteral("Attached_Files"))};
        addAttachmentParts(parts, QStringLiteral("Added file: "));
        request.multipart = std::move(parts);

        const HttpResponse response = co_await sendUpload(std::move(request), QStringLiteral("File upload timed out"));
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "File upload response status: " + QString::number(response.statusCode);
        qCInfo(lcFiles).noquote() << "File upload response body: " + response.bodyExcerpt();
        if (completeStep(Step::Files, response, QStringLiteral("Files uploaded successfully"),
                         QStringLiteral("Files uploaded successfully")))
            co_return;
        if (response.statusCode == 401 || response.statusCode == 403)
            throw TextException::withMessage(QStringLiteral("Authentication failed. Please login again."));
        throw refusal(QStringLiteral("File upload failed: "), response);
    } catch (const std::exception &e) {
        qCWarning(lcFiles).noquote() << "File upload error: " + errorText(e);
        throw TextException::withMessage(QStringLiteral("Failed to upload files: ") + errorText(e));
    }
}
