/*
 * Supplies the TPP variant of the claim submission dialog as data only. line() fills a
 * SubmissionLine with the TPP texts, the endpoint and the upload flags. show() passes that line
 * and the caller's arguments to the shared ClaimSubmissionDialog::show, which does all of the work
 * and whose result it hands back.
 */
#include "presentation/widgets/submission/tpp_upload_progress_dialog.h"

SubmissionLine TPPUploadProgressDialog::line()
{
    // Any field not set below keeps its SubmissionLine default.
    SubmissionLine line;
    line.titleRunning = QStringLiteral("Uploading TPP Claim");
    line.formRowLabel = QStringLiteral("TPP Form Submission");
    line.formHeading = QStringLiteral("=== UPLOADING TPP FORM DATA ===");
    line.filesHeading = QStringLiteral("=== UPLOADING TPP FILES ===");
    line.submitting = QStringLiteral("Submitting TPP claim form...");
    line.submitted = QStringLiteral("TPP form submitted successfully");
    line.formUploadedLine = QStringLiteral("TPP Form uploaded successfully");
    line.formFailedPrefix = QStringLiteral("TPP Form upload failed: ");
    line.formWrapper = QStringLiteral("Failed to submit TPP form: ");
    line.formErrorLine = QStringLiteral("TPP Form upload error: ");
    line.filesUploaded = QStringLiteral("TPP files uploaded successfully");
    line.filesUploadedLine = QStringLiteral("TPP Files uploaded successfully");
    line.filesFailedPrefix = QStringLiteral("TPP File upload failed: ");
    line.filesTimedOut = QStringLiteral("TPP File upload timed out");
    line.filesWrapper = QStringLiteral("Failed to upload TPP files: ");
    line.filesErrorLine = QStringLiteral("TPP File upload error: ");
    line.fileAddedLine = QStringLiteral("Added TPP file: ");
    // The endpoint ignores both the claim JSON and the string it receives, so every TPP submission
    // goes to this one path.
    line.endpoint = [](const Json &, const QString &) { return QStringLiteral("/api/upload-form-mact"); };
    line.formRefusals = {403};
    line.formRefusalText = QStringLiteral("Access denied. You do not have permission to upload claims.");
    line.filesRefusals = {403};
    line.filesRefusalText = QStringLiteral("Access denied. You do not have permission to upload files.");
    line.filesNeedSignIn = true;
    line.uploadNameInQuery = true;
    line.uploadDeclaresJson = false;
    return line;
}

QCoro::Task<bool> TPPUploadProgressDialog::show(const QWidget *context, ClaimSubmissionArguments arguments)
{
    // line() is built afresh on each call, and the shared dialog's boolean result is returned as
    // it is.
    return ClaimSubmissionDialog::show(context, std::move(arguments), line());
}
