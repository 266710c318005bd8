#include "data/services/document_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/api_service.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/read_off_thread.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/safe_file_name.h"
#include "platform/saving_sink.h"
#include "platform/temporary_copy.h"
#include "platform/top_notice.h"

#include <QFileInfo>

#include <qcoro/qcorotimer.h>

namespace {
void log(const QString &line) { qCInfo(lcFiles).noquote() << line; }
void warn(const QString &line) { qCWarning(lcFiles).noquote() << line; }

QueryItems caseQuery(const QString &companyName, const QString &caseType, const QString &claimNumber)
{
    return {{QStringLiteral("company_name"), companyName},
            {QStringLiteral("case_type"), caseType},
            {QStringLiteral("claim_number"), claimNumber}};
}

void logCase(const char *title, const QString &companyName, const QString &caseType, const QString &claimNumber)
{
    log(QString::fromUtf8(title));
    log(QStringLiteral("Company: ") + companyName);
    log(QStringLiteral("Case Type: ") + caseType);
    log(QStringLiteral("Claim Number: ") + claimNumber);
}

QString signatureText(const QByteArray &bytes)
{
    QStringList hex;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, bytes.size()); ++i)
        hex << QStringLiteral("0x%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16, QLatin1Char('0'));
    return hex.join(QLatin1Char(' '));
}

// `bytes` holds "PK" `third` `fourth` at `at`.
bool signatureAt(const QByteArray &bytes, qsizetype at, char third, char fourth)
{
    return at >= 0 && at + 4 <= bytes.size() && bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == third
        && bytes[at + 3] == fourth;
}

// The `width`-byte little-endian number at `at`, as ZIP records hold them.
quint64 littleEndian(const QByteArray &bytes, qsizetype at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void report(const DocumentService::Progress &onProgress, double value)
{
    if (onProgress)
        onProgress(value);
}

// Why a download failed, in the words the user needs, with its kind.
TextException downloadFailure(const HttpResponse &response)
{
    const int status = response.statusCode;
    if (status == 401)
        return TextException::withMessage(FailureKind::SessionExpired,
                                          QStringLiteral("Download failed: not signed in, or the session has expired (401)"),
                                          status);
    if (status >= 500)
        return TextException::withMessage(FailureKind::ServerError,
                                          QStringLiteral("Download failed: the server failed (%1): ").arg(status)
                                              + BackendAnswer::failureMessage(response),
                                          status);
    return TextException::withMessage(FailureKind::Refused,
                                      QStringLiteral("Download failed: the server refused it (%1): ").arg(status)
                                          + BackendAnswer::failureMessage(response),
                                      status);
}

// A body that began and broke off (short of its length, an unfinished
// chunked body, an archive without its end): nothing was saved, and the line
// itself may be fine.
TextException incompleteDownload(const QString &what, int status)
{
    return TextException::withMessage(FailureKind::Incomplete,
                                      QStringLiteral("The download ended early: the ") + what
                                          + QStringLiteral(" arrived incomplete and was not saved. Please try again."),
                                      status);
}

// A download that got no whole answer, keeping the failure's kind; `what`
// names what was being downloaded.
TextException connectionFailure(const std::exception &error, const QString &what)
{
    QString message = errorText(error);
    if (const auto *failure = dynamic_cast<const TextException *>(&error))
        message = failure->message();
    else if (const auto *app = dynamic_cast<const AppException *>(&error))
        message = app->message();
    const auto *known = dynamic_cast<const Failure *>(&error);
    const FailureKind kind = known ? known->failureKind() : FailureKind::Other;
    switch (kind) {
    case FailureKind::TimeOut:
        return TextException::withMessage(kind, QStringLiteral("Download failed: the server stopped sending (time-out)"));
    case FailureKind::Incomplete:
        return incompleteDownload(what, known->failureStatus());
    case FailureKind::NoConnection:
    case FailureKind::LineBroken:
        // The sender's detail, without the address it adds.
        return TextException::withMessage(kind, QStringLiteral("Download failed: no connection to the server (")
                                                    + message.section(QStringLiteral(", address"), 0, 0).mid(17)
                                                    + QLatin1Char(')'));
    default:
        return TextException::withMessage(kind, message, known ? known->failureStatus() : 0);
    }
}

// GET of a claim's file or archive (`what`) with the bearer set, a 2xx body
// streamed into `sink` (any other answer is kept for its message). A lost
// connection raises the "No internet connection" notice; a failure before a
// whole answer is passed on with its kind.
QCoro::Task<HttpResponse> streamedGet(QString path, QueryItems query, QIODevice *sink,
                                      DocumentService::Progress onProgress, QString what)
{
    try {
        HttpHeaders headers = co_await AuthService::getAuthHeaders();
        const QString url = AuthService::baseUrl() + path + QLatin1Char('?') + QueryEncoding::formQuery(query);
        HttpRequest request = HttpRequest::get(url, std::move(headers));
        request.bodySink = sink;
        if (onProgress) {
            request.onDownloadProgress = [onProgress](qint64 received, qint64 total) {
                if (total > 0)
                    report(onProgress, 0.1 + 0.8 * static_cast<double>(received) / static_cast<double>(total));
            };
        }
        HttpResponse response = co_await HttpSender::send(std::move(request));
        co_return response;
    } catch (const std::exception &e) {
        warn(QStringLiteral("🔥 Download failed: ") + errorText(e));
        if (isLostLine(failureKindOf(e)))
            TopNotice::showNoInternet();
        throw connectionFailure(e, what);
    }
}

// The claim an archive is downloaded for.
struct ArchiveKey {
    QString company;
    QString caseType;
    QString claimNumber;
    bool operator==(const ArchiveKey &) const = default;
};

// One download of a claim's archive at a time, whatever screen asked:
// opening the claim again while its archive streams does not start a second
// one. Keyed by the claim, not the file name: two claims whose names reduce
// to one file name download side by side, the second as " (1)".
QList<ArchiveKey> &archivesInFlight()
{
    static QList<ArchiveKey> claims;
    return claims;
}

class ArchiveClaim {
public:
    explicit ArchiveClaim(ArchiveKey key)
        : m_key(std::move(key))
    {
        archivesInFlight().append(m_key);
    }
    ~ArchiveClaim() { archivesInFlight().removeOne(m_key); }
    ArchiveClaim(const ArchiveClaim &) = delete;
    ArchiveClaim &operator=(const ArchiveClaim &) = delete;

private:
    ArchiveKey m_key;
};
} // namespace

DocumentService &DocumentService::instance()
{
    static DocumentService service;
    return service;
}

bool DocumentService::hasZipSignature(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    const auto b2 = static_cast<unsigned char>(bytes[2]);
    const auto b3 = static_cast<unsigned char>(bytes[3]);
    return bytes[0] == 'P' && bytes[1] == 'K' && (b2 == 3 || b2 == 5 || b2 == 7) && (b3 == 4 || b3 == 6 || b3 == 8);
}

namespace {
// Runs on a worker thread: a claim's file list grows with its files.
QList<FileInfo> readFileList(HttpResponse response)
{
    // A refusal, a 401, an answer that is not JSON and a 200 with "success":
    // false are failures with the server's reason, never an empty list.
    Json result;
    try {
        if (response.statusCode == 401)
            throw AuthenticationException(AuthService::sessionExpiredMessage(), QStringLiteral("HTTP 401"));
        result = BackendAnswer::ofRead(response);
        const Json *success = result.is_object() ? JsonRead::find(result, "success") : nullptr;
        if (success && success->is_boolean() && !success->get<bool>()) {
            const QString said = BackendAnswer::messageOf(result);
            throw ServerException(said.isEmpty() ? QStringLiteral("The server refused to list the files") : said,
                                  QStringLiteral("HTTP %1").arg(response.statusCode));
        }
    } catch (const AppException &e) {
        warn(QStringLiteral("❌ Failed to fetch files list: ") + e.message());
        throw;
    }
    if (!result.is_object())
        throw DataException(QStringLiteral("The server answered unexpectedly (HTTP %1, not a file list)").arg(response.statusCode));
    const Json files = result.value("files", Json::array());
    log(QStringLiteral("📁 Raw files data: ") + dumpJsonText(files).left(2000));
    if (!files.is_array())
        throw DataException(QStringLiteral("The server answered unexpectedly (\"files\" is not a list)"));
    QList<FileInfo> list;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // One unreadable entry is skipped; the claim's other files still show.
        try {
            if (!files[i].is_object())
                throw DataException(QStringLiteral("expected a file object, got ") + QString::fromUtf8(files[i].type_name()));
            FileInfo file = FileInfo::fromMap(files[i]);
            log(QStringLiteral("📄 Parsed file: ") + file.fileName + QStringLiteral(" -> ") + file.filePath);
            list.append(std::move(file));
        } catch (const AppException &e) {
            warn(QStringLiteral("⚠️ Skipped file entry %1: %2").arg(i).arg(e.message()));
        }
    }
    log(QStringLiteral("✅ Successfully fetched %1 files").arg(list.size()));
    return list;
}
} // namespace

QCoro::Task<QList<FileInfo>> DocumentService::fetchUploadedFilesList(QString caseType, QString claimNumber,
                                                                     QString companyName)
{
    logCase("=== GET UPLOADED FILES LIST ===", companyName, caseType, claimNumber);
    log(QStringLiteral("🔍 Starting API call..."));
    HttpResponse response = co_await ApiService::authenticatedGet(
        QStringLiteral("/api/get-uploaded-files-list"), caseQuery(companyName, caseType, claimNumber));
    log(QStringLiteral("📡 API Response Status: %1").arg(response.statusCode));
    if (headerValue(response.headers, QStringLiteral("content-type")).value_or(QString()).contains(QLatin1String("application/json")))
        log(QStringLiteral("📡 API Response Body: ") + response.bodyExcerpt());
    else
        log(QStringLiteral("📡 API Response Body: [Binary data - not logging]"));
    co_return co_await readOffThread(&readFileList, std::move(response));
}

QCoro::Task<std::optional<TemporaryCopy>> DocumentService::getCaseFiles(QString caseType, QString claimNumber,
                                                                       QString companyName, QString fileName)
{
    try {
        logCase("=== GET CASE FILES ===", companyName, caseType, claimNumber);
        log(QStringLiteral("File Name: ") + fileName);
        // Streamed into a private copy of its own, never held here: a video
        // or a scanned PDF may be larger than memory allows.
        QString problem;
        const TemporaryCopy copy = TemporaryCopy::create(fileName, &problem);
        if (copy.isNull())
            throw TextException::withMessage(QStringLiteral("Failed to write file: ") + problem);
        SavingSink sink(copy.path());
        if (!sink.start())
            throw TextException::withMessage(QStringLiteral("Failed to write file: ") + sink.errorString());
        QueryItems query = caseQuery(companyName, caseType, claimNumber);
        query.append({QStringLiteral("file_name"), fileName});
        const HttpResponse response =
            co_await streamedGet(QStringLiteral("/api/get-case-files"), query, &sink, {}, QStringLiteral("file"));
        if (response.statusCode == 200) {
            const bool saved = co_await sink.commitOffThread();
            if (!saved)
                throw TextException::withMessage(QStringLiteral("Failed to write file: ") + sink.errorString());
            log(QStringLiteral("✅ Successfully downloaded case file: ") + fileName);
            co_return copy;
        }
        sink.discard();
        warn(QStringLiteral("❌ Failed to fetch case file: ") + ApiService::getErrorMessage(ApiService::handleResponse(response)));
    } catch (const std::exception &e) {
        warn(QStringLiteral("🔥 Exception in getCaseFiles: ") + errorText(e));
        // A file cut short is told as such, not as a file that cannot load.
        if (failureKindOf(e) == FailureKind::Incomplete)
            throw;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> DocumentService::downloadBulkCaseFilesWithProgress(QString caseType,
                                                                                          QString claimNumber,
                                                                                          QString companyName,
                                                                                          Progress onProgress)
{
    try {
        logCase("=== DOWNLOAD BULK CASE FILES WITH PROGRESS ===", companyName, caseType, claimNumber);
        report(onProgress, 0.1);
        // Paced by time alone: the backend gives no progress of its own.
        for (int i = 0; i < 10; ++i) {
            co_await QCoro::sleepFor(Clock::interval(std::chrono::milliseconds(100)));
            report(onProgress, 0.1 + 0.07 * i);
        }
        const HttpResponse response = co_await ApiService::authenticatedGet(
            QStringLiteral("/api/get-bulk-case-files"), caseQuery(companyName, caseType, claimNumber));
        log(QStringLiteral("📶 Response Status: %1").arg(response.statusCode));
        log(QStringLiteral("📦 Response Content-Type: ")
            + headerValue(response.headers, QStringLiteral("content-type")).value_or(QStringLiteral("null")));
        log(QStringLiteral("📏 Response Content-Length: ")
            + headerValue(response.headers, QStringLiteral("content-length")).value_or(QStringLiteral("null")));
        if (response.statusCode != 200) {
            warn(QStringLiteral("❌ Failed to download bulk case files: ")
                 + ApiService::getErrorMessage(ApiService::handleResponse(response)));
            warn(QStringLiteral("📄 Response body: ") + response.bodyExcerpt());
            co_return std::nullopt;
        }
        log(QStringLiteral("✅ Successfully downloaded bulk case files zip"));
        log(QStringLiteral("📦 Zip file size: %1 bytes").arg(response.body.size()));
        report(onProgress, 0.9);
        if (response.body.isEmpty()) {
            warn(QStringLiteral("⚠️ Warning: Received empty zip file"));
            co_return std::nullopt;
        }
        // An error page answered with 200 is not an archive: it must never be
        // saved as one.
        if (!hasZipSignature(response.body)) {
            warn(QStringLiteral("⚠️ Warning: Downloaded file does not appear to be a valid ZIP file"));
            warn(QStringLiteral("📄 File signature: ") + signatureText(response.body));
            co_return std::nullopt;
        }
        log(QStringLiteral("✅ ZIP file signature validation passed"));
        co_return response.body;
    } catch (const std::exception &e) {
        warn(QStringLiteral("🔥 Exception in downloadBulkCaseFilesWithProgress: ") + errorText(e));
        warn(QStringLiteral("🔥 Stack trace: not available"));
    }
    co_return std::nullopt;
}

DocumentService::SavedArchive DocumentService::saveArchive(const QByteArray &bytes, const QString &folder,
                                                           const QString &companyName, const QString &caseType,
                                                           const QString &claimNumber)
{
    if (bytes.isEmpty())
        throw TextException::withMessage(QStringLiteral("No data received from server or empty response"));
    const QString name = SafeFileName::archiveName(companyName, caseType, claimNumber);
    const auto path = SafeFileName::pathInside(folder, name);
    if (!path)
        throw TextException::withMessage(QStringLiteral("Failed to write file: no folder to write ") + name + QStringLiteral(" to"));
    // Written to a temporary file first, so a failed write never leaves half
    // an archive; an existing file of the name is kept, even one that appears
    // while this one is written.
    SavingSink file(*path);
    if (!file.start() || file.write(bytes) != bytes.size() || !file.commit())
        throw TextException::withMessage(QStringLiteral("Failed to write file: ") + file.errorString());
    const QString target = file.finalPath();
    if (QFileInfo(target).size() < 1)
        throw TextException::withMessage(QStringLiteral("Failed to write file: File was not written correctly or is empty"));
    log(QStringLiteral("📦 Archive saved: ") + target);
    return {target, QFileInfo(target).fileName()};
}

bool DocumentService::isDownloadingArchive(const QString &caseType, const QString &claimNumber,
                                           const QString &companyName)
{
    return archivesInFlight().contains(ArchiveKey{companyName, caseType, claimNumber});
}

std::optional<qint64> DocumentService::zipStart(const QByteArray &tail, qint64 size)
{
    // Where the tail starts in the body.
    const qint64 base = size - tail.size();
    // The end record: "PK" 5 6, the entry counts (2 + 2 bytes at 8), the
    // central directory's size and offset (4 + 4 at 12), a 2-byte comment
    // length, the comment; it ends the body exactly.
    constexpr qsizetype kRecord = 22;
    // Zip64's locator (20 bytes) and end record (56 and more).
    constexpr qsizetype kLocator = 20;
    constexpr qsizetype kRecord64 = 56;
    // Offsets in the records count from the archive's start; data put before
    // the archive shifts where everything really lies by its length.
    std::optional<qint64> shifted;
    for (qsizetype at = tail.size() - kRecord; at >= 0 && tail.size() - at <= kRecord + 0xFFFF; --at) {
        if (!signatureAt(tail, at, 5, 6) || at + kRecord + qsizetype(littleEndian(tail, at + 20, 2)) != tail.size())
            continue;
        std::optional<qint64> start;
        const qsizetype locator = at - kLocator;
        if (signatureAt(tail, locator, 6, 7)) {
            // Zip64: the locator just before the end record points at the
            // Zip64 end record before it, which holds the directory's real
            // size and offset, whatever the 32-bit fields say (writers add
            // these records with the real 32-bit values too, once the
            // directory starts past 2 GiB).
            const quint64 stated = littleEndian(tail, locator + 8, 8);
            // Where it is said to be; or, for data put before the archive,
            // just before the locator (a record without extensible data).
            for (const qint64 candidate : {qint64(stated) - base, qint64(locator - kRecord64)}) {
                if (candidate < 0 || candidate > locator - kRecord64 || !signatureAt(tail, candidate, 6, 6)
                    || littleEndian(tail, candidate + 4, 8) != quint64(locator - candidate - 12))
                    continue;
                const qint64 prefix = base + candidate - qint64(stated);
                const quint64 size64 = littleEndian(tail, candidate + 40, 8);
                const quint64 offset64 = littleEndian(tail, candidate + 48, 8);
                // The directory ends exactly where the Zip64 record begins.
                if (prefix >= 0 && size64 <= stated && offset64 == stated - size64) {
                    start = prefix;
                    break;
                }
            }
        } else {
            const quint64 size32 = littleEndian(tail, at + 12, 4);
            const quint64 offset32 = littleEndian(tail, at + 16, 4);
            const bool marked = size32 == 0xFFFFFFFF || offset32 == 0xFFFFFFFF || littleEndian(tail, at + 8, 2) == 0xFFFF
                || littleEndian(tail, at + 10, 2) == 0xFFFF;
            // The directory has to end exactly where the record after it
            // begins, counted from the archive's start.
            const qint64 prefix = base + at - qint64(offset32 + size32);
            // Shifted, the directory must still begin where it should, as
            // far as the tail shows it.
            const qint64 directory = at - qint64(size32);
            const bool seen = size32 == 0 || directory < 0 || signatureAt(tail, directory, 1, 2);
            if (!marked && prefix >= 0 && (prefix == 0 || seen))
                start = prefix;
        }
        if (start == 0)
            return start;
        if (start && !shifted)
            shifted = start;
    }
    return shifted;
}

bool DocumentService::isWholeZip(const QByteArray &head, const QByteArray &tail, qint64 size)
{
    const std::optional<qint64> start = zipStart(tail, size);
    if (!start)
        return false;
    // Data before the archive that is itself the start of a ZIP (a local
    // file header) holds this one: an archive cut right after a ZIP file
    // stored in it ends with that file's end record, whose directory then
    // seems shifted by where the file began. A stub is anything else.
    return *start == 0 || !signatureAt(head, 0, 3, 4);
}

QCoro::Task<DocumentService::SavedArchive> DocumentService::downloadBulkCaseFilesToDownloads(QString caseType,
                                                                                             QString claimNumber,
                                                                                             QString companyName,
                                                                                             Progress onProgress)
{
    logCase("=== DOWNLOAD BULK CASE FILES TO DOWNLOADS ===", companyName, caseType, claimNumber);
    const QString folder = Folders::instance().downloads();
    const QString name = SafeFileName::archiveName(companyName, caseType, claimNumber);
    const auto inside = SafeFileName::pathInside(folder, name);
    if (!inside)
        throw TextException::withMessage(QStringLiteral("Failed to write file: no folder to write ") + name + QStringLiteral(" to"));
    ArchiveKey key{companyName, caseType, claimNumber};
    if (archivesInFlight().contains(key))
        throw TextException::withMessage(FailureKind::Refused, QStringLiteral("These documents are already downloading"));
    const ArchiveClaim claim(std::move(key));

    report(onProgress, 0.1);
    // Streamed to a temporary file beside the target: a large archive never
    // sits in memory, and a failure leaves no partial file. An archive of the
    // same name (an earlier one, one made meanwhile) is kept.
    SavingSink sink(*inside);
    if (!sink.start())
        throw TextException::withMessage(QStringLiteral("Failed to write file: ") + sink.errorString());
    // A failure leaves nothing: the sink drops its file when it goes.
    const HttpResponse response = co_await streamedGet(QStringLiteral("/api/get-bulk-case-files"),
                                                       caseQuery(companyName, caseType, claimNumber), &sink,
                                                       onProgress, QStringLiteral("archive"));
    log(QStringLiteral("📶 Response Status: %1").arg(response.statusCode));
    if (!response.isSuccess()) {
        sink.discard();
        warn(QStringLiteral("📄 Response body: ") + response.bodyExcerpt());
        throw downloadFailure(response);
    }
    report(onProgress, 0.9);
    // Without a stated length the body ends where the connection did, and
    // a stated one may be the length of a cut archive: only the archive's
    // own end record, where its central directory says, tells it is whole.
    const bool whole = isWholeZip(sink.head(), sink.tail(), sink.written());
    // An error page answered with 200 is not an archive: it is never saved
    // as one. A whole archive with data before it (a self-extractor) is.
    if (sink.written() == 0 || (!hasZipSignature(sink.head()) && !whole)) {
        warn(QStringLiteral("📄 File signature: ") + signatureText(sink.head()));
        sink.discard();
        throw TextException::withMessage(FailureKind::UnexpectedAnswer,
                                         sink.written() == 0
                                             ? QStringLiteral("Download failed: the server sent an empty answer")
                                             : QStringLiteral("Download failed: the server did not send a ZIP archive"),
                                         response.statusCode);
    }
    if (!whole) {
        warn(QStringLiteral("⚠️ The archive has no end record where its directory says: it ended after %1 bytes")
                 .arg(sink.written()));
        sink.discard();
        throw incompleteDownload(QStringLiteral("archive"), response.statusCode);
    }
    // The last bytes and the rename wait on the sink's worker, not here.
    const bool saved = co_await sink.commitOffThread();
    if (!saved)
        throw TextException::withMessage(QStringLiteral("Failed to write file: ") + sink.errorString());
    const QString path = sink.finalPath();
    log(QStringLiteral("📦 Archive saved: %1 (%2 bytes)").arg(path).arg(sink.written()));
    co_return SavedArchive{path, QFileInfo(path).fileName()};
}
