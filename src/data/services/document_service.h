#pragma once

#include "data/models/file_info.h"
#include "platform/temporary_copy.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The case files the backend stores for one claim, addressed by company,
// case type and claim number: the list, one file, or all of them as a ZIP
// archive.
class DocumentService {
public:
    using Progress = std::function<void(double)>;

    // Where an archive was written.
    struct SavedArchive {
        QString filePath;
        QString fileName;
    };

    static DocumentService &instance();

    // The listed files in the backend's order; a malformed entry is skipped.
    // Throws when the list cannot be had (no connection, a time-out, a 401, a
    // refusal, a 200 with "success": false, an answer that is not a file
    // list), so a screen can say so; BackendAnswer::failureText words it.
    QCoro::Task<QList<FileInfo>> fetchUploadedFilesList(QString caseType, QString claimNumber, QString companyName);
    // The file exactly as sent (a 200 answer), streamed into a private
    // temporary copy named after it: any size the disk holds, never held in
    // memory. Throws "Exception: The download ended early: the file arrived
    // incomplete ..." (kind Incomplete) for a body cut short; nothing on any
    // other failure (logged with its reason). The copy goes with its last
    // handle.
    QCoro::Task<std::optional<TemporaryCopy>> getCaseFiles(QString caseType, QString claimNumber, QString companyName,
                                                           QString fileName);
    // Reports 0.1, then ten steps 100 ms apart (0.1 to 0.73), then sends the
    // request and reports 0.9 after a 200 answer; never reports 1.0. The
    // archive's bytes, or nothing when the answer is not a ZIP archive.
    QCoro::Task<std::optional<QByteArray>> downloadBulkCaseFilesWithProgress(QString caseType, QString claimNumber,
                                                                             QString companyName, Progress onProgress);

    // True while the claim's archive is being downloaded (by any screen); a
    // second download of it is refused until the first ends.
    static bool isDownloadingArchive(const QString &caseType, const QString &claimNumber, const QString &companyName);
    // The bulk download streamed into the Downloads folder (Folders) as
    // "<company>_<caseType>_<claimNumber>_files.zip" (" (1)" added when that
    // name is taken), through a temporary file renamed into place. Throws
    // "Exception: Download failed: ..." naming the cause, with its failure
    // kind (no connection, a time-out, 401, a server error, a refusal, an
    // answer that is not a ZIP archive), "Exception: The download ended
    // early: the archive arrived incomplete ..." (kind Incomplete) for a body
    // cut short or an archive without its end record, and "Exception: Failed
    // to write file: ..." when it cannot be written; a failure leaves no file.
    QCoro::Task<SavedArchive> downloadBulkCaseFilesToDownloads(QString caseType, QString claimNumber,
                                                               QString companyName, Progress onProgress);
    // Writes `bytes` under the archive name into `folder` (" (1)" added when
    // that name is taken) and checks it landed whole. Throws "Exception: No
    // data received from server or empty response" for no bytes, and as above.
    static SavedArchive saveArchive(const QByteArray &bytes, const QString &folder, const QString &companyName,
                                    const QString &caseType, const QString &claimNumber);

    // A local file header or an empty archive's end record: "PK" followed by
    // 3/5/7 and 4/6/8.
    static bool hasZipSignature(const QByteArray &bytes);
    // Where the archive that ends a body of `size` bytes begins: `tail`, the
    // body's last bytes, ends with an end record and its comment, and the
    // central directory it names ends exactly where that record (or, when a
    // Zip64 locator sits before it, the Zip64 end record) begins. 0 for an
    // archive that is the whole body; the length of data put before it (a
    // self-extractor's stub), from which its offsets count. None when the
    // body does not end so.
    static std::optional<qint64> zipStart(const QByteArray &tail, qint64 size);
    // A body (its first bytes `head`, its last `tail`) is a whole ZIP
    // archive: its end is found (zipStart), and what lies before the
    // archive, if anything, is not itself the start of a ZIP, as it is in an
    // archive cut right after a ZIP file stored in it.
    static bool isWholeZip(const QByteArray &head, const QByteArray &tail, qint64 size);

private:
    DocumentService() = default;
};
