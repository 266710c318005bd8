#pragma once

#include "presentation/widgets/submission/claim_submission_dialog.h"

// The submission of a new TPP claim: always to "/api/upload-form-mact", with
// its own texts, its refusal rules (403 refuses, 401 is an ordinary failure)
// and a form-style upload query that names the files "Attached_Files".
struct TPPUploadProgressDialog {
    static SubmissionLine line();

    static QCoro::Task<bool> show(const QWidget *context, ClaimSubmissionArguments arguments);
};
