/*
 * Supplies the settings the shared claim submission dialog runs with when a new claim is uploaded,
 * and picks the endpoint the claim form is posted to. line() fills a SubmissionLine with the
 * headings, progress lines and failure texts the shared dialog shows, the statuses it treats as
 * refusals, and an endpoint callback. show() hands that line, with the caller's arguments, to
 * ClaimSubmissionDialog::show. The callback reads the form's "claim_of" string and passes it, with
 * the case type, to endpointFor.
 */
#include "presentation/widgets/submission/upload_progress_dialog.h"

#include "core/utils/logging.h"

#include <QStringList>

SubmissionLine UploadProgressDialog::line()
{
    SubmissionLine line;
    line.titleRunning = QStringLiteral("Uploading Claim");
    line.formRowLabel = QStringLiteral("Form Submission");
    line.formHeading = QStringLiteral("=== UPLOADING FORM DATA ===");
    line.filesHeading = QStringLiteral("=== UPLOADING FILES ===");
    line.submitting = QStringLiteral("Submitting claim form...");
    line.submitted = QStringLiteral("Form submitted successfully");
    line.formUploadedLine = QStringLiteral("Form uploaded successfully");
    line.formFailedPrefix = QStringLiteral("Form upload failed: ");
    line.formWrapper = QStringLiteral("Failed to submit form: ");
    line.formErrorLine = QStringLiteral("Form upload error: ");
    line.filesUploaded = QStringLiteral("Files uploaded successfully");
    line.filesUploadedLine = QStringLiteral("Files uploaded successfully");
    line.filesFailedPrefix = QStringLiteral("File upload failed: ");
    line.filesTimedOut = QStringLiteral("File upload timed out");
    line.filesWrapper = QStringLiteral("Failed to upload files: ");
    line.filesErrorLine = QStringLiteral("File upload error: ");
    line.fileAddedLine = QStringLiteral("Added file: ");
    // claim_of is taken only when the key exists and holds a string; a number or null under that
    // key counts as absent, so the case type decides.
    line.endpoint = [](const Json &formData, const QString &caseType) {
        std::optional<QString> claimOf;
        if (const Json *value = JsonRead::find(formData, "claim_of"); value && value->is_string())
            claimOf = toQString(value->get<std::string>());
        return endpointFor(claimOf, caseType);
    };
    // Both the form post and the file upload treat 401 and 403 as a refusal and show the same
    // sign-in text.
    line.formRefusals = {401, 403};
    line.formRefusalText = QStringLiteral("Authentication failed. Please login again.");
    line.filesRefusals = {401, 403};
    line.filesRefusalText = QStringLiteral("Authentication failed. Please login again.");
    line.logsRefusedPost = true;
    return line;
}

QCoro::Task<bool> UploadProgressDialog::show(const QWidget *context, ClaimSubmissionArguments arguments)
{
    return ClaimSubmissionDialog::show(context, std::move(arguments), line());
}

// claim_of is checked before the case type, and every comparison is case sensitive. Example:
// claim_of "TPP" with case type "Reimbursement" goes to the MACT endpoint, because the claim_of
// branches run first.
QString UploadProgressDialog::endpointFor(const std::optional<QString> &claimOf, const QString &caseType)
{
    static const QStringList odFallback{QStringLiteral("OD"),     QStringLiteral("Theft"), QStringLiteral("OD-PA"),
                                        QStringLiteral("Cattle"), QStringLiteral("RCU"),   QStringLiteral("full"),
                                        QStringLiteral("motor")};
    // An empty optional compares unequal to any string, so an absent claim_of skips all three
    // claim_of branches and the case type decides.
    if (claimOf == QLatin1String("HEALTH")) {
        qCDebug(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-HEALTH ENDPOINT (claim_of=HEALTH)";
        return QStringLiteral("/api/upload-form-health");
    }
    if (claimOf == QLatin1String("MOTOR") || claimOf == QLatin1String("OD")) {
        qCDebug(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-OD ENDPOINT (claim_of=MOTOR/OD)";
        return QStringLiteral("/api/upload-form-od");
    }
    if (claimOf == QLatin1String("MACT") || claimOf == QLatin1String("TPP")) {
        qCDebug(lcClaims).noquote() << "✅ SENDING TO UPLOAD-FORM-MACT ENDPOINT (claim_of=MACT/TPP)";
        return QStringLiteral("/api/upload-form-mact");
    }
    // Example: no claim_of and case type "health" goes to the health endpoint; "Health" with a
    // capital letter matches neither list and ends at MACT.
    if (caseType == QLatin1String("Reimbursement") || caseType == QLatin1String("health")) {
        qCDebug(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-HEALTH (case_type)";
        return QStringLiteral("/api/upload-form-health");
    }
    // QStringList::contains matches exactly and case sensitively here, so "od" is not in the list.
    if (odFallback.contains(caseType)) {
        qCDebug(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-OD (case_type)";
        return QStringLiteral("/api/upload-form-od");
    }
    // Every other case type, the empty one included, goes to MACT.
    qCDebug(lcClaims).noquote() << "⚠️ FALLBACK: SENDING TO UPLOAD-FORM-MACT (case_type)";
    return QStringLiteral("/api/upload-form-mact");
}
