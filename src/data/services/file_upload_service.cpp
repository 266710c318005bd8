/*
 * Uploads a batch of files to one claim as a multipart POST and, when that outcome cannot be
 * known, works out from the claim's file lists whether the batch arrived. Each upload holds a
 * Sending guard while its request runs, and the guard counts starts and ends per claim in a
 * process-wide table. listFiles reads that count before and after asking for the file list, and
 * marks the list quiet only if no upload of ours started or ended meanwhile. listBeforeUpload is
 * meant to run before an upload and settleUnknownUpload after an unknown result, with compare
 * judging the name counts through storedAs and pairUp.
 */
#include "data/services/file_upload_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/document_service.h"
#include "data/models/file_info.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

#include <algorithm>

namespace {
// An empty callback is allowed; the text is then dropped.
void call(const FileUploadService::TextCallback &callback, const QString &text)
{
    if (callback)
        callback(text);
}

// This program's uploads to one claim's case files: `events` counts every
// start and end, `out` those still running. Read on the GUI thread only.
struct Activity {
    // Rises by one at every start and every end and never falls, so two equal readings mean no
    // upload began or ended between them.
    quint64 events = 0;
    int out = 0;
};

QHash<QString, Activity> &activities()
{
    // Function-local static: one table for the whole process, made on first use; entries are never
    // removed.
    static QHash<QString, Activity> all;
    return all;
}

QString claimKey(const QString &caseType, const QString &claimNumber, const QString &companyName)
{
    // The unit separator keeps ("a","bc","d") and ("ab","c","d") apart, as long as no part holds
    // that character itself.
    const QChar separator(0x1f);
    return caseType + separator + claimNumber + separator + companyName;
}

FileUploadService::FileNames namesOf(const QList<FileInfo> &files)
{
    FileUploadService::FileNames names;
    // Counts repeats: two files named "x.pdf" give names["x.pdf"] == 2.
    for (const FileInfo &file : files)
        ++names[file.fileName];
    return names;
}

// Each name as often as it shows.
QStringList spelledOut(const FileUploadService::FileNames &names)
{
    QStringList out;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        for (int i = 0; i < it.value(); ++i)
            out << it.key();
    }
    return out;
}

// Whether sent file `s` can be given a stored name of its own, moving earlier
// pairs where that frees one (a bipartite matching by augmenting paths).
bool pairUp(qsizetype s, const QStringList &sent, const QStringList &stored, QList<qsizetype> &owner,
            QList<bool> &tried)
{
    for (qsizetype a = 0; a < stored.size(); ++a) {
        // Only stored names not yet visited in this search, and that sent[s] could have been
        // stored as, are tried.
        if (tried[a] || !FileUploadService::storedAs(sent[s], stored[a]))
            continue;
        // Marking before recursing keeps the search from visiting a stored name twice, so it ends.
        tried[a] = true;
        // A free name is taken at once; a held one only if its holder can move. For sent "a.pdf",
        // "a.pdf" and stored "a.pdf", "a (1).pdf": the first takes "a.pdf", the second wants it
        // too, and the recursion moves the first to "a (1).pdf".
        if (owner[a] < 0 || pairUp(owner[a], sent, stored, owner, tried)) {
            owner[a] = s;
            return true;
        }
    }
    return false;
}

} // namespace

QCoro::Task<FileUploadService::Result> FileUploadService::uploadFiles(QString caseType, QString claimNumber, QString companyName,
                                                 QStringList fileNames, QString sharedName, QStringList filePaths,
                                                 TextCallback onError, TextCallback onStatus)
{
    try {
        const QueryItems query{{QStringLiteral("company_name"), companyName},
                               {QStringLiteral("case_type"), caseType},
                               {QStringLiteral("claim_number"), claimNumber},
                               {QStringLiteral("filename"), sharedName}};
        const QString url = AuthService::baseUrl() + QStringLiteral("/api/upload-case-files?") + QueryEncoding::formQuery(query);
        qCInfo(lcFiles).noquote() << QStringLiteral("Upload URL: ") + url;
        qCInfo(lcFiles).noquote() << QStringLiteral("Company: ") + companyName + QStringLiteral(", Case Type: ") + caseType
                + QStringLiteral(", Claim: ") + claimNumber + QStringLiteral(", Filename: ") + sharedName;

        // Extra names are allowed and ignored, since the parts are built over the paths only.
        if (fileNames.size() < filePaths.size())
            throw TextException::withMessage(QStringLiteral("Every file needs a name: %1 files, %2 names")
                                                 .arg(filePaths.size())
                                                 .arg(fileNames.size()));

        // Only the Authorization header is kept from the auth headers; Accept and Content-Type are
        // set here.
        const HttpHeaders auth = co_await AuthService::getAuthHeaders();
        HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                            {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data")}};
        if (const auto bearer = headerValue(auth, QStringLiteral("Authorization")))
            headers.append({QStringLiteral("Authorization"), *bearer});

        QList<MultipartPart> parts;
        // Each path is paired with the name at its index, all under the form field "files".
        for (qsizetype i = 0; i < filePaths.size(); ++i)
            parts.append(MultipartPart::file(QStringLiteral("files"), filePaths[i], fileNames[i],
                                             QStringLiteral("application/octet-stream")));

        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = std::move(headers);
        request.multipart = std::move(parts);

        call(onStatus, QStringLiteral("📤 Uploading %1 file(s)...").arg(filePaths.size()));
        // The guard lives until the try block is left, after the answer or when sending throws, so
        // the claim counts this upload as running for as long as its request does.
        const Sending sending(caseType, claimNumber, companyName);
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Status: %1").arg(response.statusCode);
        qCInfo(lcFiles).noquote() << QStringLiteral("Response Body: ") + response.bodyExcerpt();

        // The one success rule of writes: a proxy's page or a text answer is
        // no confirmation that the files were stored.
        const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
        if (outcome.success) {
            call(onStatus, QStringLiteral("✅ Upload successful: ") + outcome.message);
            co_return Result::accepted;
        }
        // When isSuccess is false the status code goes into the message; a success status that was
        // still not accepted is reported without it.
        if (!response.isSuccess())
            call(onError, QStringLiteral("❌ Upload failed: %1 - ").arg(response.statusCode) + outcome.message);
        else
            call(onError, QStringLiteral("⚠️ Upload failed: ") + outcome.message);
        // outcome.unknown chooses between the two results; an unknown result is the case
        // settleUnknownUpload is there to resolve.
        co_return outcome.unknown ? Result::unknown : Result::refused;
    } catch (const std::exception &e) {
        call(onError, QStringLiteral("🔥 Upload error: ") + errorText(e));
        // Thrown failures, the missing-name check among them, are sorted into unknown or refused
        // by BackendAnswer::failed.
        co_return BackendAnswer::failed(e).unknown ? Result::unknown : Result::refused;
    }
}

FileUploadService::Sending::Sending(const QString &caseType, const QString &claimNumber, const QString &companyName)
    : m_claim(claimKey(caseType, claimNumber, companyName))
{
    // operator[] creates the claim's entry at its first upload.
    Activity &activity = activities()[m_claim];
    ++activity.events;
    ++activity.out;
}

FileUploadService::Sending::~Sending()
{
    // Pairs with the constructor: one upload adds exactly 2 to `events` and leaves `out` where it
    // was.
    Activity &activity = activities()[m_claim];
    ++activity.events;
    --activity.out;
}

namespace {
// The claim's file list, and whether no upload of ours ran while it was
// asked (only then does it show the claim as it stood). Throws as the list
// does; the callers differ in what that means.
struct Listing {
    // The claim's counts when the list was asked for.
    Activity asked;
    QList<FileInfo> held;
    bool quiet = false;
};
QCoro::Task<Listing> listFiles(QString caseType, QString claimNumber, QString companyName)
{
    const QString key = claimKey(caseType, claimNumber, companyName);
    Listing listing;
    // value() reads without inserting; a claim that never had an upload reads as zero events and
    // none running.
    listing.asked = activities().value(key);
    auto asking = DocumentService::instance().fetchUploadedFilesList(std::move(caseType), std::move(claimNumber),
                                                                     std::move(companyName));
    listing.held = co_await std::move(asking);
    // Quiet needs nothing running when asked and no start or end since: asked at events 4 and out
    // 0, still 4 after the answer.
    listing.quiet = listing.asked.out == 0 && activities().value(key).events == listing.asked.events;
    co_return listing;
}
} // namespace

QCoro::Task<FileUploadService::ListBefore> FileUploadService::listBeforeUpload(QString caseType, QString claimNumber,
                                                                               QString companyName)
{
    ListBefore before;
    // Read before the list is asked, so settling can later check that only this upload's own start
    // and end happened since.
    before.activity = activities().value(claimKey(caseType, claimNumber, companyName)).events;
    Listing listing;
    try {
        // claimNumber is copied, not moved, because the log lines below still use it.
        auto asking = listFiles(std::move(caseType), claimNumber, std::move(companyName));
        listing = co_await std::move(asking);
    } catch (const std::exception &e) {
        qCWarning(lcFiles).noquote() << "Could not list the files of claim " + claimNumber
                + " before the upload; should its outcome be unknown, its files are sent again: "
                + BackendAnswer::failureText(e);
        // Returned without names, so settling against it can at best answer that the lists cannot
        // tell.
        co_return before;
    }
    // An upload of ours that was out meanwhile may or may not show in it.
    if (!listing.quiet) {
        qCInfo(lcFiles).noquote() << "Another upload to claim " + claimNumber + " ran while its file list was asked";
        co_return before;
    }
    // Kept only for a quiet list, one that shows the claim as it stood before the upload.
    before.names = namesOf(listing.held);
    co_return before;
}

QCoro::Task<FileUploadService::Settled> FileUploadService::settleUnknownUpload(QString caseType, QString claimNumber,
                                                                                QString companyName, ListBefore before,
                                                                                QStringList sentNames)
{
    qCInfo(lcFiles).noquote() << "Asking which files claim " + claimNumber + " holds before sending them again";
    Listing listing;
    try {
        auto asking = listFiles(std::move(caseType), claimNumber, std::move(companyName));
        listing = co_await std::move(asking);
    } catch (const std::exception &e) {
        const QString why = BackendAnswer::failureText(e);
        qCWarning(lcFiles).noquote() << "Could not list the files of claim " + claimNumber + ": " + why;
        // Thrown rather than guessed, so no files are sent again while the claim's holdings are
        // unknown.
        throw TextException::withMessage(
            QStringLiteral("Could not check which files were already received, so none were sent again: ") + why);
    }
    const FileNames after = namesOf(listing.held);
    // Nothing of ours ran since that list was asked but this upload's own
    // start and end; otherwise another upload could explain any change.
    const bool alone = before.names && listing.quiet && listing.asked.events == before.activity + 2;
    Settled settled;
    // Without a trusted before list, compare can only answer none or unsure.
    settled.arrival = compare(alone ? before.names : std::nullopt, after, sentNames);
    settled.now.activity = listing.asked.events;
    // A quiet list is handed back as the next before list, with its event count, so a further
    // unknown upload can be settled against it.
    if (listing.quiet)
        settled.now.names = after;
    const char *verdict = settled.arrival == Arrival::all ? "all arrived"
        : settled.arrival == Arrival::none                ? "none arrived"
                                                          : "the lists cannot tell";
    qCInfo(lcFiles).noquote() << QStringLiteral("Upload of %1 file(s) to claim ").arg(sentNames.size()) + claimNumber
            + QStringLiteral(": ") + QLatin1String(verdict);
    co_return settled;
}

FileUploadService::Arrival FileUploadService::compare(const std::optional<FileNames> &before, const FileNames &after,
                                                      const QStringList &sentNames)
{
    // An empty batch counts as all arrived.
    if (sentNames.isEmpty())
        return Arrival::all;
    // No name the batch could be stored under: none of it is there.
    bool anyLike = false;
    // This test needs no before list: if no listed name matches any sent name, the batch is not
    // there.
    for (auto it = after.cbegin(); it != after.cend() && !anyLike; ++it) {
        for (const QString &sent : sentNames)
            anyLike = anyLike || storedAs(sent, it.key());
    }
    if (!anyLike)
        return Arrival::none;
    if (!before)
        return Arrival::unsure;
    FileNames added;
    bool removed = false;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // A name absent before counts as 0 there.
        const int more = it.value() - before->value(it.key());
        if (more > 0)
            added.insert(it.key(), more);
    }
    // A name whose count fell means files were removed meanwhile, so the change cannot be put down
    // to this batch.
    for (auto it = before->cbegin(); it != before->cend(); ++it)
        removed = removed || after.value(it.key()) < it.value();
    // Matching names exist, but none of them are new, so the batch did not arrive.
    if (added.isEmpty())
        return Arrival::none;
    const QStringList gained = spelledOut(added);
    // The counts must agree exactly: sending 2 files and finding 3 new names is unsure.
    if (removed || gained.size() != sentNames.size())
        return Arrival::unsure;
    // Each sent file needs a gained name of its own.
    QList<qsizetype> owner(gained.size(), -1);
    // `owner` maps each gained name to the sent file holding it; `tried` starts afresh for each
    // sent file, as each search needs.
    for (qsizetype s = 0; s < sentNames.size(); ++s) {
        QList<bool> tried(gained.size(), false);
        if (!pairUp(s, sentNames, gained, owner, tried))
            return Arrival::unsure;
    }
    return Arrival::all;
}

bool FileUploadService::storedAs(const QString &sent, const QString &stored)
{
    if (stored == sent)
        return true;
    // The backend's rule for a name already taken: "Claim 12.pdf" becomes
    // "Claim 12 (1).pdf", a name without extension "Claim 12 (1)".
    const qsizetype dot = sent.lastIndexOf(QLatin1Char('.'));
    // With dot > 0 a leading-dot name counts as all stem: ".env" matches ".env (1)".
    const QString stem = dot > 0 ? sent.left(dot) : sent;
    const QString extension = dot > 0 ? sent.mid(dot) : QString();
    const QString open = stem + QStringLiteral(" (");
    const QString close = QStringLiteral(")") + extension;
    // At least one character must sit between the brackets, so "a ().pdf" is refused here.
    if (stored.size() <= open.size() + close.size() || !stored.startsWith(open) || !stored.endsWith(close))
        return false;
    const QStringView number = QStringView(stored).mid(open.size(), stored.size() - open.size() - close.size());
    // Only ASCII digits are allowed, any number of them: "Claim 12 (12).pdf" matches "Claim
    // 12.pdf", "Claim 12 (x).pdf" does not.
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
