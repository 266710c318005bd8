#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Uploads local files into one claim's case files as one multipart request,
// and settles an upload of unknown outcome by the claim's file list. A file
// counts as received only when the list shows that it arrived against the
// list as it stood just before it was sent, never by a name the claim may
// already have held.
struct FileUploadService {
    using TextCallback = std::function<void(const QString &)>;

    // How an upload ended. Unknown: the request went out and its answer never
    // came whole (BackendAnswer::unknownOutcome): the files may be stored, so
    // nothing is sent again before the claim's file list is asked.
    enum class Result { accepted, refused, unknown };

    // One "files" part per local file, named by the name at the same position
    // of `fileNames` and streamed from disk; `sharedName` goes in the query.
    // Accepted when the backend took the upload (BackendAnswer::ofWrite);
    // every failure goes through `onError`, progress texts through
    // `onStatus`. The request's deadline is on silence, so a large file on a
    // slow line still finishes.
    static QCoro::Task<Result> uploadFiles(QString caseType, QString claimNumber, QString companyName,
                                           QStringList fileNames, QString sharedName, QStringList filePaths,
                                           TextCallback onError, TextCallback onStatus);

    // The names of a claim's file list, each with how often it shows: names repeat.
    using FileNames = QHash<QString, int>;

    // A claim's file list as it stood just before an upload.
    struct ListBefore {
        // None when the list could not be had, or when another upload of
        // this program to the claim was out while it was asked.
        std::optional<FileNames> names;
        // The claim's upload activity (see Sending) when it was asked.
        quint64 activity = 0;
        bool operator==(const ListBefore &) const = default;
    };

    // Asks the claim's file list just before an upload, to settle that
    // upload should its outcome be unknown. Never throws: a list that cannot
    // be had is logged and left out, and the upload goes all the same.
    static QCoro::Task<ListBefore> listBeforeUpload(QString caseType, QString claimNumber, QString companyName);

    // What the file list proves about one upload of unknown outcome, a batch
    // that the backend stores whole or not at all.
    enum class Arrival {
        // The list gained the whole batch: nothing is sent again.
        all,
        // The list gained nothing the batch could be: it is sent again, and no
        // copy can result.
        none,
        // The lists cannot tell (another upload in between, the list before
        // not had, a change that fits no whole batch): the batch is sent
        // again, and a second copy may result. A copy is a smaller harm than
        // a lost file.
        unsure,
    };
    struct Settled {
        Arrival arrival = Arrival::unsure;
        // The list just asked: the list before the next upload.
        ListBefore now;
    };

    // Asks the file list after an upload of unknown outcome that sent
    // `sentNames` (in order, repeats kept) and compares it with `before`.
    // Throws "Exception: Could not check which files were already received,
    // so none were sent again: <why>" when the list cannot be had.
    static QCoro::Task<Settled> settleUnknownUpload(QString caseType, QString claimNumber, QString companyName,
                                                    ListBefore before, QStringList sentNames);

    // The comparison itself: `after` against `before` (none: not had) for
    // the batch `sentNames`.
    static Arrival compare(const std::optional<FileNames> &before, const FileNames &after, const QStringList &sentNames);
    // Whether the backend may have stored a file sent as `sent` under
    // `stored`: the name itself or, that name being taken, the name with
    // " (n)" before its extension ("Attached_Files (1).pdf").
    static bool storedAs(const QString &sent, const QString &stored);

    // Told where a batch is sent again although the lists could not tell
    // whether it arrived.
    static constexpr const char *kSecondCopyNote =
        "The server's file list could not tell whether some files had arrived, so they were sent again: the claim "
        "may now hold a second copy of them.";

    // Marks one upload to a claim as out while it lives. Every upload of
    // this program to a claim's case files holds one around its request, so
    // that a list asked meanwhile, or a change another upload may explain,
    // is never taken as proof.
    class Sending {
    public:
        Sending(const QString &caseType, const QString &claimNumber, const QString &companyName);
        ~Sending();
        Sending(const Sending &) = delete;
        Sending &operator=(const Sending &) = delete;

    private:
        QString m_claim;
    };
};
