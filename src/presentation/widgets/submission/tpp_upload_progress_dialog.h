#pragma once

#include "presentation/widgets/submission/claim_submission_dialog.h"

// Submits a new TPP claim: always to "/api/upload-form-mact", with its own
// texts, its refusal rules (403 refuses, 401 is an ordinary failure) and a
// form-style upload query that names the files "Attached_Files".
class TPPUploadProgressDialog : public ClaimSubmissionDialog {
    Q_OBJECT
public:
    explicit TPPUploadProgressDialog(ClaimSubmissionArguments arguments, QWidget *parent = nullptr);

    static QCoro::Task<bool> show(const QWidget *context, ClaimSubmissionArguments arguments);

protected:
    QCoro::Task<> uploadFormData() override;
    QCoro::Task<> uploadFiles() override;
};
