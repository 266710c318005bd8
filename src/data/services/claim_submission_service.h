#pragma once

#include "core/utils/json.h"
#include "platform/http_sender.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The requests that submit a new claim from an intake form: the claim post,
// the upload of the files picked with it, and the question whether the
// backend already holds a claim number. Answers are judged here; a failure
// before any answer (no connection, a missed deadline) is thrown with its kind.
struct ClaimSubmissionService {
    // What became of a write, by the one rule of writes: a 2xx answer whose
    // body is a JSON object and whose "success" is not false was accepted.
    struct Answer {
        enum class Kind {
            accepted,
            refused, // the backend said no: it holds nothing new
            unknown, // a 2xx that cannot be read, a gateway's 502/504: it may hold it
        };
        Kind kind = Kind::refused;
        int status = 0;
        // Why not: for a 2xx, the server's words or what was wrong with the
        // answer; for another status, the body (an excerpt).
        QString detail;
        // The body, for the log.
        QString bodyExcerpt;
        bool operator==(const Answer &) const = default;
    };
    static Answer judge(const HttpResponse &response);

    // POST of the claim's map to `path` as JSON with the signed-in user's
    // headers. It waits as long as the server takes: a repeat after a
    // deadline could post the claim twice. With `logRefusal` a refused
    // answer is logged in detail (`caseType` names it).
    static QCoro::Task<Answer> postClaim(QString path, Json formData, QString caseType, bool logRefusal);

    // Whether the backend holds a claim under `claimNumber` (the claim
    // number's duplicate check). Throws when the answer does not say.
    static QCoro::Task<bool> claimExists(QString claimNumber);
    // Whether that check takes `a` and `b` for one number: as the backend
    // compares them, blanks at either end and the case of a letter (A-Z) do
    // not count.
    static bool sameClaimNumber(const QString &a, const QString &b);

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
    static QCoro::Task<Answer> uploadAttachments(AttachmentUpload upload, QString timeoutMessage);

    // A file's own name: the text after the last "\\" or "/" of its path.
    static QString ownName(const QString &path);
};
