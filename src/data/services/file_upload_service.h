#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// Uploads local files into one claim's case files as one multipart request.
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

    // The names of the files a claim holds, to settle an upload of unknown
    // outcome. Throws "Exception: Could not check which files were already
    // received, so none were sent again: <why>" when the list cannot be had.
    static QCoro::Task<QSet<QString>> heldFileNames(QString caseType, QString claimNumber, QString companyName);
};
