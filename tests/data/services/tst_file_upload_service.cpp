/*
 * Exercises the upload service against an in-process fake backend. It checks the multipart POST
 * the service builds, how each reply maps to accepted, refused or unknown, and what happens before
 * any request, on a refusing port and on a silent server. It also checks the pure helpers that
 * judge from two file lists whether a batch arrived, and the service calls that fetch a list
 * before uploading and settle an upload whose answer was unknown. Each test starts in init with a
 * fresh backend and a known bearer token, and cleanup fails the test if that token shows up in the
 * captured log.
 */
#include "data/services/auth_service.h"
#include "core/utils/json.h"
#include "data/services/file_upload_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// cleanup searches the captured log for this exact text, so it has to be distinctive enough not to
// appear in log lines by chance.
const QString kToken = QStringLiteral("up-TOKEN-3");
// Routes on the fake backend are keyed by method and path, so these must match what the service
// requests or no handler answers.
const QString kPath = QStringLiteral("/api/upload-case-files");
const QString kList = QStringLiteral("/api/get-uploaded-files-list");

using Arrival = FileUploadService::Arrival;

// Turns a list into a count per name, so repeats are kept. For example {"a", "a", "b"} gives a→2
// and b→1, which is how a batch sending one name twice is modelled.
FileUploadService::FileNames namesOf(const QStringList &list)
{
    FileUploadService::FileNames names;
    for (const QString &name : list)
        ++names[name];
    return names;
}

// A file list answer naming `names`, in order.
QByteArray listBody(const QStringList &names)
{
    Json files = Json::array();
    for (const QString &name : names)
        files.push_back({{"file_name", toUtf8(name)}, {"file_path", "/f/" + toUtf8(name)}});
    return dumpJson(Json{{"success", true}, {"files", files}});
}
} // namespace

// Registers Arrival with the meta-type system, which QTest::addColumn<Arrival> and QFETCH need
// before it can be used as a data column.
Q_DECLARE_METATYPE(FileUploadService::Arrival)

class TestFileUploadService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void requestCarriesPartsNamesAndQuery();
    void replies_data();
    void replies();
    void failuresBeforeAnyRequest();
    void unreachableBackend();
    void silentBackendHitsTheDeadline();
    void arrivalByTheLists_data();
    void arrivalByTheLists();
    void storedUnderATakenName_data();
    void storedUnderATakenName();
    void settlingComparesWithTheListBeforeTheUpload_data();
    void settlingComparesWithTheListBeforeTheUpload();

private:
    // The result of one upload() call. result is true only when kind is accepted, and errors and
    // statuses keep the callback texts in the order they were emitted.
    struct Outcome {
        bool result = false;
        FileUploadService::Result kind = FileUploadService::Result::refused;
        QStringList errors;
        QStringList statuses;
    };
    Outcome upload(const QStringList &names, const QStringList &paths);
    QString writeFile(const QString &name, const QByteArray &content);

    // Holds both the test preferences set in initTestCase and every file writeFile creates; it
    // lives for the whole test case.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    // Gives a base URL on which connections are refused, used only by unreachableBackend.
    RefusingPort m_refusing;
    std::unique_ptr<LogCapture> m_log;
};

void TestFileUploadService::initTestCase()
{
    // Preferences are redirected into the temporary directory once, before any test slot runs.
    test_session::useTestPreferences(m_dir);
}

void TestFileUploadService::init()
{
    // A fresh backend per test keeps handlers, queued responses and request counts from leaking
    // between tests; pointAt then aims the session at it.
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    // Installs an empty Auth with kToken, so requests carry the "Bearer " header checked in
    // requestCarriesPartsNamesAndQuery.
    AuthService::instance().setSessionForTesting(Auth{}, kToken);
    m_log = std::make_unique<LogCapture>();
    // Clearing here means cleanup only judges output produced during this test.
    m_log->clear();
}

void TestFileUploadService::cleanup()
{
    // Checked before the log is reset, since the capture is destroyed on the next line.
    QVERIFY2(!m_log->contains(kToken), "the bearer token reached the log");
    m_log.reset();
    m_backend.reset();
    // Clears the session so no token carries over and the next init installs it anew.
    AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
}

// Writes content into the temporary directory and returns the full path. If the file cannot be
// opened it returns an empty string.
QString TestFileUploadService::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(m_dir.path() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

TestFileUploadService::Outcome TestFileUploadService::upload(const QStringList &names, const QStringList &paths)
{
    Outcome outcome;
    // Both callbacks append to outcome by reference, and awaitTask waits for the task's result, so
    // every text is collected before outcome is returned.
    auto onError = [&outcome](const QString &text) { outcome.errors << text; };
    auto onStatus = [&outcome](const QString &text) { outcome.statuses << text; };
    // The case type, claim "CL/9" (with a slash), company (with a space) and description (with a
    // space and an ampersand) are fixed so the query encoding can be checked exactly.
    outcome.kind = awaitTask(FileUploadService::uploadFiles(QStringLiteral("OD"), QStringLiteral("CL/9"),
                                                            QStringLiteral("Acko GIC"), names,
                                                            QStringLiteral("Spot photos & notes"), paths, onError,
                                                            onStatus));
    outcome.result = outcome.kind == FileUploadService::Result::accepted;
    return outcome;
}

void TestFileUploadService::requestCarriesPartsNamesAndQuery()
{
    m_backend->onJson(QStringLiteral("POST"), kPath, 200, R"({"success":true,"message":"2 files stored"})");
    // The explicit length keeps all 20 bytes, including the non-text ones, so the part content
    // comparison is byte-exact.
    const QByteArray photo("\x89PNG\r\n\x1a\n-photo-bytes", 20);
    const QStringList paths{writeFile(QStringLiteral("IMG_1.png"), photo),
                            writeFile(QStringLiteral("notes.txt"), QByteArray("notes"))};
    // The names sent differ from the files on disk, and the part file names checked below come
    // from these names, not from the paths.
    const Outcome outcome = upload({QStringLiteral("Spot photos & notes.png"), QStringLiteral("Spot photos & notes.txt")},
                                   paths);
    QVERIFY(outcome.result);
    // The first status counts the names sent, and the success status appends the server's
    // "message" text.
    QCOMPARE(outcome.statuses, (QStringList{QStringLiteral("📤 Uploading 2 file(s)..."),
                                            QStringLiteral("✅ Upload successful: 2 files stored")}));
    QVERIFY(outcome.errors.isEmpty());

    const auto request = m_backend->lastRequest();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, kPath);
    // Parameters come in the order company, case type, claim, filename. The space is encoded as
    // '+', '/' as %2F and '&' as %26, and the filename value is the description argument, not a
    // file name.
    QCOMPARE(request.rawQuery,
             QStringLiteral("company_name=Acko+GIC&case_type=OD&claim_number=CL%2F9&filename=Spot+photos+%26+notes"));
    QCOMPARE(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + kToken);
    QCOMPARE(request.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    // The boundary varies per request, so only its prefix is compared.
    QVERIFY(request.header(QStringLiteral("Content-Type")).value_or(QString()).startsWith(QStringLiteral("multipart/form-data; boundary=")));
    QCOMPARE(request.parts.size(), 2);
    // Every file goes under the same form field "files", and only the part file name tells them
    // apart.
    QCOMPARE(request.parts[0].name, QStringLiteral("files"));
    QCOMPARE(request.parts[0].fileName, QStringLiteral("Spot photos & notes.png"));
    QCOMPARE(request.parts[0].contentType, QStringLiteral("application/octet-stream"));
    QCOMPARE(request.parts[0].content, photo);
    QCOMPARE(request.parts[1].fileName, QStringLiteral("Spot photos & notes.txt"));
    QCOMPARE(request.parts[1].content, QByteArray("notes"));
}

void TestFileUploadService::replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("lastText");
    // Whether the files may be stored all the same: the answer never came
    // whole or readable.
    QTest::addColumn<bool>("unknown");
    // One rule for every write: a 2xx JSON object whose "success" is not false.
    const QString unexpected = QStringLiteral("⚠️ Upload failed: The server answered unexpectedly (HTTP %1, not JSON)");
    QTest::newRow("success true") << 200 << QByteArray(R"({"success":true,"message":"Uploaded"})") << true
                                  << "✅ Upload successful: Uploaded" << false;
    // With success false and no message, the text falls back to a generic refusal.
    QTest::newRow("success false, no message") << 200 << QByteArray(R"({"success":false})") << false
                                               << "⚠️ Upload failed: The server refused the request" << false;
    QTest::newRow("success false with message") << 200 << QByteArray(R"({"success":false,"message":"Disk full"})")
                                                << false << "⚠️ Upload failed: Disk full" << false;
    // A 2xx object without "success" still counts as accepted, per the rule above.
    QTest::newRow("object without success") << 200 << QByteArray(R"({"message":"Files Saved"})") << true
                                            << "✅ Upload successful: Files Saved" << false;
    // A missing message leaves nothing after "Upload successful: ", trailing space included.
    QTest::newRow("object without message") << 200 << QByteArray(R"({"status":"ok"})") << true
                                            << "✅ Upload successful: " << false;
    // A 2xx answer that is not JSON is unknown, because the server may have stored the files
    // before answering oddly.
    QTest::newRow("plain text") << 200 << QByteArray("ALL FILES SAVED") << false << unexpected.arg(200) << true;
    QTest::newRow("proxy page") << 200 << QByteArray("<html><body>Proxy</body></html>") << false
                                << "⚠️ Upload failed: The server answered unexpectedly (HTTP 200, a web page instead of data)" << true;
    QTest::newRow("json list") << 200 << QByteArray("[1,2]") << false
                               << "⚠️ Upload failed: The server answered unexpectedly (HTTP 200, not a JSON object)" << true;
    QTest::newRow("created and saved") << 201 << QByteArray(R"({"success":true,"message":"Files saved"})") << true
                                       << "✅ Upload successful: Files saved" << false;
    QTest::newRow("created, body says nothing") << 201 << QByteArray("created") << false << unexpected.arg(201) << true;
    // A 5xx web page is unknown as well, while the next row's 500 with a JSON "detail" is a plain
    // refusal that uses the detail as its message.
    QTest::newRow("gateway time-out") << 504 << QByteArray("<html>Gateway Timeout</html>") << false
                                      << "❌ Upload failed: 504 - The server answered with status 504" << true;
    QTest::newRow("server error") << 500 << QByteArray(R"({"detail":"x"})") << false << "❌ Upload failed: 500 - x" << false;
}

void TestFileUploadService::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QFETCH(QString, lastText);
    QFETCH(bool, unknown);
    FakeBackend::Response response = FakeBackend::Response::json(status, body);
    // The header follows the body's first byte: '{' or '[' gives JSON, '<' gives HTML, anything
    // else gives plain text. So the "web page" and "not JSON" wordings come from consistent
    // replies.
    response.contentType = body.startsWith('{') || body.startsWith('[') ? "application/json"
        : body.startsWith('<')                                          ? "text/html"
                                                                        : "text/plain";
    m_backend->on(QStringLiteral("POST"), kPath, response);
    const Outcome outcome = upload({QStringLiteral("a.pdf")}, {writeFile(QStringLiteral("a.pdf"), "pdf")});
    QCOMPARE(outcome.result, accepted);
    QCOMPARE(outcome.kind == FileUploadService::Result::unknown, unknown);
    QCOMPARE(outcome.statuses.value(0), QStringLiteral("📤 Uploading 1 file(s)..."));
    // On acceptance the success text is the second status. On failure it is the only error and no
    // second status is emitted.
    if (accepted) {
        QCOMPARE(outcome.statuses.value(1), lastText);
        QVERIFY(outcome.errors.isEmpty());
    } else {
        QCOMPARE(outcome.errors, QStringList{lastText});
        QCOMPARE(outcome.statuses.size(), 1);
    }
}

void TestFileUploadService::failuresBeforeAnyRequest()
{
    // The backend would accept, so any failure below must come from checks made before sending.
    m_backend->onJson(QStringLiteral("POST"), kPath, 200, R"({"success":true,"message":"ok"})");
    const QString a = writeFile(QStringLiteral("a.pdf"), "a");
    const QString b = writeFile(QStringLiteral("b.pdf"), "b");
    // One name for two paths is rejected with a single error.
    Outcome outcome = upload({QStringLiteral("only.pdf")}, {a, b});
    QVERIFY(!outcome.result);
    QCOMPARE(outcome.errors.size(), 1);
    QVERIFY2(outcome.errors[0].startsWith(QStringLiteral("🔥 Upload error: ")), qPrintable(outcome.errors[0]));

    // A path that does not exist fails while reading the file, reported with an "Exception: "
    // prefix.
    outcome = upload({QStringLiteral("gone.pdf")}, {m_dir.path() + QStringLiteral("/missing.pdf")});
    QVERIFY(!outcome.result);
    QVERIFY2(outcome.errors.value(0).startsWith(QStringLiteral("🔥 Upload error: Exception: ")),
             qPrintable(outcome.errors.value(0)));
    // The count covers both uploads above, so neither one reached the server.
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestFileUploadService::unreachableBackend()
{
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
    // Called after changing BASE_URL so the service's requests go to the refusing port instead of
    // the fake backend.
    AuthService::resetBaseUrl();
    const Outcome outcome = upload({QStringLiteral("a.pdf")}, {writeFile(QStringLiteral("a.pdf"), "a")});
    // Refused: nothing went out, so nothing can be stored.
    QCOMPARE(outcome.kind, FileUploadService::Result::refused);
    QVERIFY2(outcome.errors.value(0).startsWith(QStringLiteral("🔥 Upload error: SocketException: ")),
             qPrintable(outcome.errors.value(0)));
}

void TestFileUploadService::silentBackendHitsTheDeadline()
{
    // 60 s without a byte become 600 ms.
    Clock::setIntervalScaleForTesting(0.01);
    m_backend->on(QStringLiteral("POST"), kPath, FakeBackend::Response::silence());
    const Outcome outcome = upload({QStringLiteral("a.pdf")}, {writeFile(QStringLiteral("a.pdf"), "a")});
    // Reset before the comparisons, because a failing QCOMPARE returns early and would leave later
    // tests on scaled timers.
    Clock::reset();
    // A silent server means the request went out, so the files may be stored and the outcome is
    // unknown rather than refused.
    QCOMPARE(outcome.kind, FileUploadService::Result::unknown);
    QVERIFY2(outcome.errors.value(0).startsWith(QStringLiteral("🔥 Upload error: TimeoutException")),
             qPrintable(outcome.errors.value(0)));
}

// A file counts as received only when the list gained it against the list
// as it stood just before the upload; a name the claim already held proves
// nothing, and where the lists cannot tell the batch goes again.
void TestFileUploadService::arrivalByTheLists_data()
{
    QTest::addColumn<bool>("beforeHad");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<Arrival>("arrival");
    const QString pdf = QStringLiteral("Attached_Files.pdf");
    const QString pdf1 = QStringLiteral("Attached_Files (1).pdf");
    const QString pdf2 = QStringLiteral("Attached_Files (2).pdf");
    // Before and after are identical, so the name being present proves no arrival.
    QTest::newRow("the name was held before: nothing arrived") << true << QStringList{pdf} << QStringList{pdf}
                                                               << QStringList{pdf} << Arrival::none;
    QTest::newRow("arrived under its own name") << true << QStringList{} << QStringList{pdf} << QStringList{pdf}
                                                << Arrival::all;
    // The name was taken, so the new "(1)" entry is the sent file stored under the next free name.
    QTest::newRow("arrived under the taken name's next") << true << QStringList{pdf} << QStringList{pdf, pdf1}
                                                         << QStringList{pdf} << Arrival::all;
    QTest::newRow("two of one name, both arrived") << true << QStringList{pdf} << QStringList{pdf, pdf1, pdf2}
                                                   << QStringList{pdf, pdf} << Arrival::all;
    // Two sends of one name but only one new entry, so it cannot be told which arrived.
    QTest::newRow("two of one name, one new file") << true << QStringList{pdf} << QStringList{pdf, pdf1}
                                                   << QStringList{pdf, pdf} << Arrival::unsure;
    QTest::newRow("two of one name, both already held") << true << QStringList{pdf, pdf1} << QStringList{pdf, pdf1}
                                                        << QStringList{pdf, pdf} << Arrival::none;
    // Only part of the batch appeared, which is unsure, so the whole batch would go again.
    QTest::newRow("part of the batch") << true << QStringList{} << QStringList{"a.pdf"}
                                       << QStringList{"a.pdf", "b.pdf"} << Arrival::unsure;
    // A new name that was never sent means someone else changed the list, so the gain proves
    // nothing.
    QTest::newRow("more than the batch") << true << QStringList{} << QStringList{"a.pdf", "other.pdf"}
                                         << QStringList{"a.pdf"} << Arrival::unsure;
    // old.pdf vanished between the lists, so the claim changed for other reasons and the gain is
    // unsure.
    QTest::newRow("a file went meanwhile") << true << QStringList{"old.pdf", pdf} << QStringList{pdf, pdf1}
                                           << QStringList{pdf} << Arrival::unsure;
    // Either sent file may own "X (1).pdf"; only one pairing leaves the other a name.
    QTest::newRow("pairs that need moving") << true << QStringList{"X.pdf"}
                                            << QStringList{"X.pdf", "X (1).pdf", "X (1) (1).pdf"}
                                            << QStringList{"X.pdf", "X (1).pdf"} << Arrival::all;
    // Without a list from before, a present name may have been there all along.
    QTest::newRow("no list before, the name is held") << false << QStringList{} << QStringList{pdf}
                                                      << QStringList{pdf} << Arrival::unsure;
    // With no list before and no name that could be the sent file, nothing arrived.
    QTest::newRow("no list before, nothing like it") << false << QStringList{} << QStringList{"Report.pdf"}
                                                     << QStringList{pdf} << Arrival::none;
}

void TestFileUploadService::arrivalByTheLists()
{
    QFETCH(bool, beforeHad);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, sent);
    QFETCH(Arrival, arrival);
    // nullopt models a list from before that could not be fetched.
    const std::optional<FileUploadService::FileNames> listBefore =
        beforeHad ? std::optional(namesOf(before)) : std::nullopt;
    QCOMPARE(FileUploadService::compare(listBefore, namesOf(after), sent), arrival);
}

void TestFileUploadService::storedUnderATakenName_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("may");
    // A stored name matches when it equals the sent name, or when it is the sent stem plus " (n)"
    // with n made of digits, followed by the same extension.
    QTest::newRow("its own name") << "Claim 12.pdf" << "Claim 12.pdf" << true;
    QTest::newRow("the next free one") << "Claim 12.pdf" << "Claim 12 (1).pdf" << true;
    QTest::newRow("a later one") << "Claim 12.pdf" << "Claim 12 (14).pdf" << true;
    // With no extension the suffix goes at the very end.
    QTest::newRow("no extension") << "Attached_Files" << "Attached_Files (2)" << true;
    // Only the last dot counts as the extension, so the suffix lands before ".jpeg".
    QTest::newRow("two dots") << "scan.back.jpeg" << "scan.back (1).jpeg" << true;
    QTest::newRow("not a number") << "Claim 12.pdf" << "Claim 12 (a).pdf" << false;
    QTest::newRow("empty brackets") << "Claim 12.pdf" << "Claim 12 ().pdf" << false;
    QTest::newRow("another extension") << "Claim 12.pdf" << "Claim 12 (1).png" << false;
    // Matching is case-sensitive, and the stem must be exactly the sent stem, not a prefix of it.
    QTest::newRow("another case") << "Claim 12.pdf" << "claim 12.pdf" << false;
    QTest::newRow("a longer name") << "Claim.pdf" << "Claim 12.pdf" << false;
}

void TestFileUploadService::storedUnderATakenName()
{
    QFETCH(QString, sent);
    QFETCH(QString, stored);
    QFETCH(bool, may);
    QCOMPARE(FileUploadService::storedAs(sent, stored), may);
}

// The service side: the list before is asked for the claim, an upload of
// this program's own between it and the settling list spoils the proof, and
// a list that cannot be had afterwards sends nothing.
void TestFileUploadService::settlingComparesWithTheListBeforeTheUpload_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("anotherUpload");
    // -1: the settling list cannot be had.
    QTest::addColumn<int>("arrival");
    // held has one file. gained adds "A (1).pdf", which counts as A.pdf stored under a taken name.
    const QByteArray held = listBody({"A.pdf"});
    const QByteArray gained = listBody({"A.pdf", "A (1).pdf"});
    QTest::newRow("it arrived") << held << gained << false << static_cast<int>(Arrival::all);
    QTest::newRow("it did not arrive") << held << held << false << static_cast<int>(Arrival::none);
    QTest::newRow("another upload in between") << held << gained << true << static_cast<int>(Arrival::unsure);
    // With no list before the upload, even a clear gain is only unsure.
    QTest::newRow("the list before not had") << QByteArray() << gained << false << static_cast<int>(Arrival::unsure);
    // With no list after, settling throws instead of returning any arrival.
    QTest::newRow("the list after not had") << held << QByteArray() << false << -1;
}

void TestFileUploadService::settlingComparesWithTheListBeforeTheUpload()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, anotherUpload);
    QFETCH(int, arrival);
    const QString caseType = QStringLiteral("OD");
    const QString claim = QStringLiteral("CL/9");
    const QString company = QStringLiteral("Acko GIC");
    // An empty body makes that list call fail with a 500 JSON error, so the list cannot be had.
    const auto list = [](const QByteArray &body) {
        return body.isEmpty() ? FakeBackend::Response::json(500, R"({"detail":"index down"})")
                              : FakeBackend::Response::json(200, body);
    };
    // Queued GET answers are used in order: the first by listBeforeUpload, the second by
    // settleUnknownUpload.
    m_backend->queue(QStringLiteral("GET"), kList, list(before));
    m_backend->queue(QStringLiteral("GET"), kList, list(after));
    FakeBackend::Response proxy = FakeBackend::Response::json(200, "<html><body>Proxy</body></html>");
    proxy.contentType = "text/html";
    // The queued proxy page answers the first POST, which makes it unknown. Any later POST falls
    // through to the plain success handler below.
    m_backend->queue(QStringLiteral("POST"), kPath, proxy);
    m_backend->onJson(QStringLiteral("POST"), kPath, 200, R"({"success":true})");
    const QString path = writeFile(QStringLiteral("a.pdf"), "pdf");

    const FileUploadService::ListBefore listed = awaitTask(FileUploadService::listBeforeUpload(caseType, claim, company));
    QCOMPARE(listed.names.has_value(), !before.isEmpty());
    const auto asked = m_backend->requestsTo(QStringLiteral("GET"), kList);
    // Exactly one list request so far, made by listBeforeUpload.
    QCOMPARE(asked.size(), 1);
    // The query values are compared decoded, so the claim's slash comes back as written.
    QCOMPARE(asked[0].queryValue(QStringLiteral("claim_number")), std::optional<QString>(claim));
    QCOMPARE(asked[0].queryValue(QStringLiteral("company_name")), std::optional<QString>(company));
    QCOMPARE(asked[0].queryValue(QStringLiteral("case_type")), std::optional<QString>(caseType));
    QCOMPARE(upload({QStringLiteral("A.pdf")}, {path}).kind, FileUploadService::Result::unknown);
    // A second upload of the program's own between the list before and the settling list means a
    // gain could be either upload's, so the expected arrival becomes unsure.
    if (anotherUpload)
        QVERIFY(upload({QStringLiteral("A.pdf")}, {path}).result);

    if (arrival < 0) {
        try {
            (void)awaitTask(FileUploadService::settleUnknownUpload(caseType, claim, company, listed, {"A.pdf"}));
            QFAIL("settled without a list");
        } catch (const TextException &e) {
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Could not check which files were already received, so none were sent again: ")),
                     qPrintable(e.message()));
        }
        return;
    }
    const FileUploadService::Settled settled =
        awaitTask(FileUploadService::settleUnknownUpload(caseType, claim, company, listed, {"A.pdf"}));
    QCOMPARE(static_cast<int>(settled.arrival), arrival);
    // Settling asked for exactly one more list, the one the queue answered second.
    QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kList).size(), 2);
    // The list just asked is the list before the next upload.
    QVERIFY(settled.now.names);
    QCOMPARE(settled.now.names->value(QStringLiteral("A.pdf")), 1);
    // "A (1).pdf" is present exactly when the queued after list held it.
    QCOMPARE(settled.now.names->contains(QStringLiteral("A (1).pdf")), after.contains("A (1).pdf"));
}

// QTEST_MAIN supplies main, which runs the private slots in order. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFileUploadService)
#include "tst_file_upload_service.moc"
