#pragma once

#include "presentation/widgets/submission/claim_submission_dialog.h"

// The submission of a new health or OD claim: the claim post goes to the
// endpoint its "claim_of" (else its case type) selects, the attachments to
// "/api/upload-case-files" with a URI-component query.
struct UploadProgressDialog {
    static SubmissionLine line();

    // Shows the dialog over the window of `context` and waits: true when the
    // claim, its assignments and its files went through.
    static QCoro::Task<bool> show(const QWidget *context, ClaimSubmissionArguments arguments);

    // The claim endpoint for a "claim_of" value (none when absent) and a case type.
    static QString endpointFor(const std::optional<QString> &claimOf, const QString &caseType);
};
