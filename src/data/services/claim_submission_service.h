#pragma once

#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The requests that submit a new claim from an intake form: the claim post
// and the upload of the files picked with it. Both hand back the answer
// whatever its status; the caller judges it.
struct ClaimSubmissionService {
    // POST of the claim's map to `path` as JSON with the signed-in user's
    // headers, without a time limit.
    static QCoro::Task<HttpResponse> postClaim(QString path, Json formData);

    // The attachments of a new claim, one multipart POST to
    // "/api/upload-case-files" with `company_name`, `case_type` and
    // `claim_number` in the query and one "files" part per file (streamed
    // from disk, named by the file's own name).
    struct AttachmentUpload {
        QString companyName;
        QString caseType;
        QString claimNumber;
        QStringList files;
        // How the line names the upload: in the query, form-encoded
        // (`filename` "Attached_Files" last), or as a text field of the
        // multipart body with a URI-component query.
        bool nameInQuery = false;
        // Whether the request declares "Accept: application/json" and
        // "Content-Type: multipart/form-data" (the sender adds the boundary).
        bool declaresJson = true;
    };
    static constexpr const char *kSharedName = "Attached_Files";
    // The signed-in user's bearer goes along when one is held. The answer is
    // awaited while the server keeps sending, up to 120 seconds of silence;
    // then the upload fails with "Exception: " + `timeoutMessage`.
    static QCoro::Task<HttpResponse> uploadAttachments(AttachmentUpload upload, QString timeoutMessage);

    // A file's own name: the text after the last "\\" or "/" of its path.
    static QString ownName(const QString &path);
};
