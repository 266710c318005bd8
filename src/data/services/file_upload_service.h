#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

// Uploads local files into one claim's case files as one multipart request.
struct FileUploadService {
    using TextCallback = std::function<void(const QString &)>;

    // One "files" part per local file, named by the name at the same position
    // of `fileNames` and streamed from disk; `sharedName` goes in the query.
    // True when the backend accepted the upload (BackendAnswer::ofWrite);
    // every failure goes through `onError`, progress texts through
    // `onStatus`. The request's deadline is on silence, so a large file on a
    // slow line still finishes.
    static QCoro::Task<bool> uploadFiles(QString caseType, QString claimNumber, QString companyName,
                                         QStringList fileNames, QString sharedName, QStringList filePaths,
                                         TextCallback onError, TextCallback onStatus);
};
