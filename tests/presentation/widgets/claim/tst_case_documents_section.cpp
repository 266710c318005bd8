/*
 * Widget tests for the case documents section of a claim page, run against a fake backend, a
 * scripted file picker and fixed folders that each test installs afresh. Pure rules are checked
 * first: which category a file lands in, which preview a file gets and how download progress turns
 * into a percentage. The rest drive a live section inside an overlay host: loading and showing the
 * file list, error panels with Retry, page layout and focus after a load, previews, upload, the
 * all-documents ZIP download and its failures, and cut transfers. `init` and `cleanup` bracket
 * every test, so each starts with an empty file list, a fresh session token, an empty Downloads
 * folder and a new host.
 */
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/file_manager.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/top_notice.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/claim/case_documents_section.h"
#include "presentation/widgets/claim/health_documents_section.h"
#include "presentation/widgets/common/load_error_panel.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/submission/upload_files_dialog.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/refusing_port.h"
#include "support/sample_pdf.h"
#include "support/overlay_teardown.h"
#include "support/scripted_file_picker.h"
#include "support/test_session.h"
#include "support/zip_bytes.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>
#include <functional>

#include <time.h>

// Qt 6.4's QPdfView leaks two small objects per view that no caller can free.
extern "C" const char *__lsan_default_suppressions()
{
    // The string is a LeakSanitizer suppression list, one `leak:` pattern per line, matched
    // against the stack frames of a reported leak.
    return "leak:QScroller::grabGesture\n"
           "leak:QPdfPageRenderer::setRenderMode\n";
}

namespace {
// Backend paths the section calls: the file list, one case file for a preview, the whole case as
// one archive, and the upload.
const QString kList = QStringLiteral("/api/get-uploaded-files-list");
const QString kFile = QStringLiteral("/api/get-case-files");
const QString kBulk = QStringLiteral("/api/get-bulk-case-files");
const QString kUpload = QStringLiteral("/api/upload-case-files");

// Stands in for the platform file manager: each path it is asked to show is recorded, and the
// answer is whatever the shared log's `works` flag holds.
class RecordingFileManager : public FileManager {
public:
    // Kept behind a shared pointer so the test can still read and set it after the manager itself
    // is handed over to `FileManager::setInstance`.
    struct Log {
        QStringList shown;
        bool works = true;
    };
    explicit RecordingFileManager(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    QCoro::Task<bool> showItem(QString path) override
    {
        m_log->shown << path;
        co_return m_log->works;
    }

private:
    std::shared_ptr<Log> m_log;
};

// The claim whose company, case type and claim number the list query and the archive name are
// built from; the company holds '.', '&' and spaces to test query encoding and file-name cleanup.
HealthClaim healthClaim()
{
    return HealthClaim::fromMap(Json::parse(R"({"claim_no": "HC/2024/17", "company": "A.B. General & Co",
                                                "case_type": "Health-PA", "claim_of": "HEALTH"})"));
}

// Builds a successful list answer: `{"success": true, "files": [...]}` with one
// `file_name`/`file_path` object per pair; an empty list still gives a valid answer with no files.
QByteArray fileList(std::initializer_list<std::pair<const char *, const char *>> files)
{
    Json list = Json::array();
    for (const auto &[name, path] : files)
        list.push_back(Json{{"file_name", name}, {"file_path", path}});
    return dumpJson(Json{{"success", true}, {"files", list}});
}

// CPU time this thread has used, not wall time, so time the thread spends waiting or descheduled
// is not counted; for example 2 s and 5 ns gives 2000000005.
qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest stretch of this thread's CPU time between two turns of its
// event loop, until `done` holds or `timeoutMs` passes.
qint64 longestBusyStretch(const std::function<bool()> &done, int timeoutMs)
{
    // A 1 ms timer can only fire between turns of the event loop, so each tick measures the CPU
    // spent since the last tick; one long gap means the loop was held by work in between.
    qint64 last = threadCpuNanoseconds();
    qint64 longest = 0;
    QTimer stamp;
    stamp.setInterval(1);
    QObject::connect(&stamp, &QTimer::timeout, [&] {
        const qint64 now = threadCpuNanoseconds();
        longest = std::max(longest, now - last);
        last = now;
    });
    stamp.start();
    (void)QTest::qWaitFor(done, timeoutMs);
    return longest;
}

// Counts the events of one type a widget receives.
class EventCounter : public QObject {
public:
    // Parented to the watched object, so the filter goes away with it; the count lives in the
    // caller and must outlive the watched object.
    EventCounter(QObject *watched, QEvent::Type type, int *count)
        : QObject(watched)
        , m_type(type)
        , m_count(count)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        // Only counts: the event is never swallowed and reaches the widget as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

// First push button under `root` with exactly this text that would be visible with `root`, so
// hidden buttons sharing the text are skipped; null when none matches.
QPushButton *buttonIn(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    }
    return nullptr;
}

// Texts of the labels that would be visible with `root`; empty labels are left out so blank
// spacers do not count.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Position of a category key in the rules, or -1 when the rules have no such key.
int keyIndex(const CaseDocumentRules &rules, const QString &key)
{
    for (int i = 0; i < rules.categories.size(); ++i) {
        if (rules.categories.at(i).key == key)
            return i;
    }
    return -1;
}

// Any line name other than "motor" or "tpp" falls back to the health rules.
CaseDocumentRules rulesOf(const QString &line)
{
    if (line == QLatin1String("motor"))
        return CaseDocumentRules::motor();
    if (line == QLatin1String("tpp"))
        return CaseDocumentRules::tpp();
    return CaseDocumentRules::health();
}
} // namespace

class TestCaseDocumentsSection : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced in each `init`; every test overrides the routes it needs on this backend.
    std::unique_ptr<FakeBackend> m_backend;
    // Its base URL refuses connections, for the "No internet connection" case.
    RefusingPort m_refusing;
    std::unique_ptr<OverlayHost> m_host;
    std::shared_ptr<ScriptedPicker> m_picker;
    // Set by `show` or by a test that builds the section itself, and cleared in `cleanup` once the
    // host is torn down.
    CaseDocumentsSection *m_section = nullptr;

    QString downloads() const { return m_dir.filePath(QStringLiteral("Downloads")); }
    QString barText() const
    {
        // Empty when no message bar is up, so QTRY comparisons keep polling instead of reading a
        // null bar.
        const MessageBarWidget *bar = m_host->currentMessageBar();
        return bar ? bar->text() : QString();
    }
    CaseDocumentsSection *show(CaseDocumentRules rules = CaseDocumentRules::health())
    {
        // Every section here belongs to the same health claim; only the rules change.
        m_section = new CaseDocumentsSection(std::move(rules), CaseFileOwner::of(healthClaim()));
        m_host->setContent(m_section);
        return m_section;
    }
    // Each file tile holds one `SelectablePathText`, so counting those counts the tiles.
    int tileCount() const { return static_cast<int>(m_section->findChildren<SelectablePathText *>().size()); }
    // The tile of a file, by its shown name.
    QWidget *tile(const QString &name) const
    {
        // The parent of the name text is the clickable tile; tests click it near its top-left
        // corner, at (4, 4).
        for (SelectablePathText *text : m_section->findChildren<SelectablePathText *>()) {
            if (text->text() == name)
                return text->parentWidget();
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // Default: an empty, successful list, so tests that never set one still load and show no
        // tiles.
        m_backend->onJson("GET", kList, 200, fileList({}));
        test_session::pointAt(*m_backend);
        // The token checked later as "Bearer tok-docs" in the Authorization header of every
        // request.
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("m"), QStringLiteral("manager")),
                                                     QStringLiteral("tok-docs"));
        // Downloads is emptied and made again, so the checks for files that must not be written
        // start from nothing.
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        Folders::setInstance(std::make_unique<FixedFolders>(downloads()));
        m_picker = std::make_shared<ScriptedPicker>();
        FilePicker::setInstance(m_picker);
        m_host = std::make_unique<OverlayHost>();
        m_host->resize(1400, 1000);
        m_host->show();
    }

    void cleanup()
    {
        // Preview windows are closed first, then the host and its section, then the backend they
        // were calling; the global folder, picker and clock overrides are reset last for the next
        // test.
        MovablePreviewManager::closeAll();
        tearDownOverlayHost(m_host);
        m_section = nullptr;
        m_backend.reset();
        Folders::setInstance(nullptr);
        FilePicker::setInstance({});
        Clock::reset();
    }

    void categorize_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // The rows pin substring matching on name and path, in any letter case, with the first
        // category in rule order winning: "doctor" holds "ct", so it lands in RADIOLOGY; "label"
        // holds "lab", so it lands in PATHOLOGY.
        QTest::newRow("first category wins") << "health" << "Insured_Hospital_Bill.pdf" << "" << "INSURED";
        QTest::newRow("ct inside doctor") << "health" << "doctor_note.pdf" << "" << "RADIOLOGY";
        QTest::newRow("lab inside label") << "health" << "label.png" << "" << "PATHOLOGY";
        QTest::newRow("path counts like the name") << "health" << "scan.pdf" << "/cases/Insured/scan.pdf" << "INSURED";
        QTest::newRow("any letter case") << "health" << "CONSULTATION.PDF" << "" << "OTHER_CONSULT";
        QTest::newRow("nothing matches") << "health" << "bill.pdf" << "/x/bill.pdf" << "OTHERS";
        QTest::newRow("motor: insured before driver") << "motor" << "driver_insured.pdf" << "" << "INSURED";
        QTest::newRow("motor: police before hospital") << "motor" << "hospital_police.pdf" << "" << "POLICE";
        QTest::newRow("motor: no court block") << "motor" << "court.pdf" << "" << "OTHERS";
        QTest::newRow("tpp: court in a folder") << "tpp" << "a.pdf" << "/x/Court Files/a.pdf" << "COURT_VISIT";
        QTest::newRow("tpp: garage before court") << "tpp" << "garage_court.pdf" << "" << "GARAGE";
        QTest::newRow("tpp: applicant") << "tpp" << "Applicant_ID.jpg" << "" << "APPLICANT";
    }

    void categorize()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, key);
        const CaseDocumentRules rules = rulesOf(line);
        const FileInfo file{name, path};
        // The same file is passed twice to check that duplicates are both kept, in the one
        // category, so that category must hold 2 and every other 0.
        const QList<QList<FileInfo>> sorted = CaseDocumentsSection::categorize({file, file}, rules);
        // One list per category, empty ones included, in the order of the rules.
        QCOMPARE(sorted.size(), rules.categories.size());
        const int expected = keyIndex(rules, key);
        QVERIFY(expected >= 0);
        for (int i = 0; i < sorted.size(); ++i)
            QCOMPARE(sorted.at(i).size(), i == expected ? 2 : 0);
    }

    void previewChoice_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // -1 means `previewFor` gives no preview at all; the test then compares -1 too.
        QTest::addColumn<int>("kind"); // -1: none
        QTest::newRow("PDF upper case") << "health" << "SCAN.PDF" << "" << int(PreviewType::pdf);
        QTest::newRow("health mp3 by name") << "health" << "call.Mp3" << "" << int(PreviewType::audio);
        // Health matches the name alone, so a name without an extension gets no preview even
        // though its path ends in .mp3, while motor matches by the path.
        QTest::newRow("health ignores the path") << "health" << "call" << "/x/call.mp3" << -1;
        QTest::newRow("motor mp4 by path") << "motor" << "clip" << "/x/CLIP.MP4" << int(PreviewType::video);
        QTest::newRow("motor docx by path") << "motor" << "letter" << "/x/letter.docx" << int(PreviewType::docx);
        QTest::newRow("tpp has no docx") << "tpp" << "letter.docx" << "/x/letter.docx" << -1;
        QTest::newRow("jpg nowhere") << "health" << "photo.jpg" << "/x/photo.jpg" << -1;
    }

    void previewChoice()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(int, kind);
        const auto rule = CaseDocumentsSection::previewFor(FileInfo{name, path}, rulesOf(line));
        QCOMPARE(rule ? int(rule->kind) : -1, kind);
    }

    void percentages_data()
    {
        QTest::addColumn<double>("reported");
        QTest::addColumn<int>("percent");
        // Progress as reported goes through `shownProgress` before it becomes a whole percent: 0.0
        // shows 10 and 0.9 shows 73, and the result is truncated, so 0.5 shows 44.
        QTest::newRow("0.9 shows 73") << 0.9 << 73;
        QTest::newRow("0.5 is truncated to 44") << 0.5 << 44;
        QTest::newRow("0.1") << 0.1 << 17;
        QTest::newRow("start") << 0.0 << 10;
    }

    void percentages()
    {
        QFETCH(double, reported);
        QFETCH(int, percent);
        QCOMPARE(CaseDocumentsSection::percentOf(CaseDocumentsSection::shownProgress(reported)), percent);
    }

    void listQueryAndTiles()
    {
        m_backend->onJson("GET", kList, 200,
                          fileList({{"Insured_Hospital_Bill.pdf", "/c/Insured_Hospital_Bill.pdf"},
                                    {"xray.pdf", "/c/xray.pdf"},
                                    {"misc.txt", "/c/misc.txt"}}));
        show();
        // Three files in three different categories give three tiles once the list arrives.
        QTRY_COMPARE(tileCount(), 3);
        const auto asked = m_backend->requestsTo("GET", kList);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().queryValue("company_name"), QStringLiteral("A.B. General & Co"));
        // The raw query must encode spaces as '+' and '&' as %26; an unencoded '&' would cut the
        // company name short.
        QVERIFY(asked.first().rawQuery.contains(QLatin1String("company_name=A.B.+General+%26+Co")));
        QCOMPARE(asked.first().queryValue("case_type"), QStringLiteral("Health-PA"));
        QCOMPARE(asked.first().queryValue("claim_number"), QStringLiteral("HC/2024/17"));
        QCOMPARE(asked.first().header("Authorization"), QStringLiteral("Bearer tok-docs"));
        const CaseDocumentRules &rules = m_section->rules();
        QCOMPARE(m_section->categorizedFiles().at(keyIndex(rules, "INSURED")).size(), 1);
        QCOMPARE(m_section->categorizedFiles().at(keyIndex(rules, "RADIOLOGY")).size(), 1);
        QCOMPARE(m_section->categorizedFiles().at(keyIndex(rules, "OTHERS")).size(), 1);
        // Empty blocks say so; the tile name carries the path.
        QVERIFY(shownTexts(m_section->blockContent(keyIndex(rules, "PHARMACY"))).contains("No files found"));
        QCOMPARE(tile(QStringLiteral("xray.pdf"))->findChild<SelectablePathText *>()->path(),
                 QStringLiteral("/c/xray.pdf"));
        // Shown again later: the list is not asked for a second time.
        m_section->hide();
        m_section->show();
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo("GET", kList).size(), 1);
    }

    void errorBlockAndRetry_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("500 with a message") << "500" << "Storage offline";
        QTest::newRow("200 success false") << "refusal" << "Claim folder locked";
        QTest::newRow("200 success false, no message") << "bare refusal" << "The server refused to list the files";
        QTest::newRow("200 web page") << "html" << "The server answered unexpectedly (HTTP 200, a web page instead of data)";
        QTest::newRow("refused connection") << "refused" << "No internet connection";
        QTest::newRow("401") << "401" << AuthService::sessionExpiredMessage();
    }

    // A failed list never reads as "No files found": every block shows why,
    // with Retry, and Retry loads the list again.
    void errorBlockAndRetry()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        // Each row sets up one way of failing: an HTTP error with a message, a refusal with or
        // without a message, an unreachable host, an expired session, or an HTML page.
        if (failure == QLatin1String("500"))
            m_backend->onJson("GET", kList, 500, R"({"message": "Storage offline"})");
        else if (failure == QLatin1String("refusal"))
            m_backend->onJson("GET", kList, 200, R"({"success": false, "message": "Claim folder locked"})");
        else if (failure == QLatin1String("bare refusal"))
            m_backend->onJson("GET", kList, 200, R"({"success": false})");
        else if (failure == QLatin1String("401"))
            m_backend->onJson("GET", kList, 401, R"({"detail": "Token expired"})");
        else if (failure == QLatin1String("refused"))
            Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        else {
            FakeBackend::Response page = FakeBackend::Response::json(200, "<html><body>Proxy</body></html>");
            page.contentType = "text/html";
            m_backend->on("GET", kList, page);
        }
        AuthService::resetBaseUrl();
        show();
        QTRY_VERIFY(m_section->errorMessage().has_value());
        QCOMPARE(*m_section->errorMessage(), reason);
        // Every category block gets its own error panel with the same reason, and none of them may
        // read as an empty list.
        for (int i = 0; i < m_section->rules().categories.size(); ++i) {
            auto *panel = m_section->blockContent(i)->findChild<LoadErrorPanel *>();
            QVERIFY(panel);
            QCOMPARE(panel->title(), QStringLiteral("Error loading files"));
            QCOMPARE(panel->reason(), reason);
            QVERIFY(!shownTexts(m_section->blockContent(i)).contains(QStringLiteral("No files found")));
        }
        QCOMPARE(barText(), QStringLiteral("Error loading files: ") + reason);
        // A 401 ends the session as every other call does.
        QCOMPARE(AuthService::instance().user().has_value(), failure != QLatin1String("401"));

        // Points the client back at the backend and logs in again, since the 401 row cleared the
        // session and the "refused" row moved the base URL.
        test_session::pointAt(*m_backend);
        AuthService::instance().setSessionForTesting(test_session::user(QStringLiteral("m"), QStringLiteral("manager")),
                                                     QStringLiteral("tok-docs"));
        m_backend->onJson("GET", kList, 200, fileList({{"a.pdf", "/a.pdf"}}));
        // Retry in the first block is enough: it loads the whole list again, and a success clears
        // the error message.
        QTRY_VERIFY(buttonIn(m_section->blockContent(0), QStringLiteral("Retry")));
        QTest::mouseClick(buttonIn(m_section->blockContent(0), QStringLiteral("Retry")), Qt::LeftButton);
        QTRY_COMPARE(tileCount(), 1);
        QVERIFY(!m_section->errorMessage());
    }

    // The list's arrival lays the page out once, not once per block that
    // takes new contents: a content shown on its own lays the whole page out
    // again (the section grows a block at a time), and a claim page is long.
    void aLoadedListLaysThePageOutOnce_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("files in some blocks") << fileList({{"Insured_ID.pdf", "/c/Insured_ID.pdf"},
                                                            {"xray.pdf", "/c/xray.pdf"},
                                                            {"misc.txt", "/c/misc.txt"}});
        QTest::newRow("no files") << fileList({});
    }

    void aLoadedListLaysThePageOutOnce()
    {
        QFETCH(QByteArray, answer);
        // The answer is held until `release`, so the section is laid out and visible before the
        // list arrives.
        m_backend->on("GET", kList, FakeBackend::Response::heldJson(200, answer));
        auto *body = new QWidget();
        auto *column = new QVBoxLayout(body);
        // The cards above: the page scrolls before the list arrives.
        auto *above = new QLabel(QStringLiteral("The cards above the case files"), body);
        above->setWordWrap(true);
        // The label is taller than the window, so the page already scrolls before the list comes
        // in.
        above->setMinimumHeight(1500);
        column->addWidget(above);
        m_section = new CaseDocumentsSection(CaseDocumentRules::health(), CaseFileOwner::of(healthClaim()), body);
        column->addWidget(m_section);
        column->addStretch(1);
        auto *page = new QScrollArea();
        page->setWidgetResizable(true);
        page->setWidget(body);
        m_host->setContent(page);
        QVERIFY(m_backend->waitForRequests(1));
        QTRY_VERIFY(m_section->isVisible());
        int resized = 0;
        // The counter is installed only after the section is visible, so it counts just the
        // resizes caused by the list's arrival; at most two are allowed.
        new EventCounter(m_section, QEvent::Resize, &resized);
        m_backend->release();
        QTRY_VERIFY(!m_section->isLoading());
        // Every layout that was asked for has run.
        QTRY_VERIFY(!m_section->blockContent(0)->size().isEmpty());
        // Posted layout requests are flushed and handled before counting, so resizes that are
        // still pending are counted too.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY2(resized <= 2, qPrintable(QStringLiteral("resized %1 times").arg(resized)));
    }

    // A reload started from the blocks (Retry by keyboard) leaves the focus
    // where Qt leaves it for a deleted button: it does not jump to another
    // control of the page.
    void aReloadFromTheBlocksMovesNoFocus()
    {
        m_backend->onJson("GET", kList, 500, R"({"message": "Storage offline"})");
        auto *page = new QWidget();
        auto *column = new QVBoxLayout(page);
        m_section = new CaseDocumentsSection(CaseDocumentRules::health(), CaseFileOwner::of(healthClaim()), page);
        column->addWidget(m_section);
        auto *after = new QPushButton(QStringLiteral("After"), page);
        column->addWidget(after);
        m_host->setContent(page);
        // The window must be active, or `setFocus` would not move the application's focus widget
        // and the first comparison would fail.
        m_host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        QTRY_VERIFY(m_section->errorMessage().has_value());
        QPushButton *retry = buttonIn(m_section->blockContent(0), QStringLiteral("Retry"));
        QVERIFY(retry);
        retry->setFocus();
        QCOMPARE(QApplication::focusWidget(), retry);
        m_backend->onJson("GET", kList, 200, fileList({{"a.pdf", "/a.pdf"}}));
        // Space on a focused push button clicks it; the reload then replaces the block contents,
        // Retry included.
        QTest::keyClick(retry, Qt::Key_Space);
        QTRY_COMPARE(tileCount(), 1);
        // The focus must not pass to the "After" button or any other control once the focused
        // Retry is gone.
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }

    void previews_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<bool>("fetched");
        // The expected window name is the kind plus '_' plus the file name, as in "pdf_SCAN.PDF";
        // a 404 shows a load error in the bar instead.
        QTest::newRow("PDF in capitals") << "SCAN.PDF" << 200 << "pdf_SCAN.PDF" << "" << true;
        QTest::newRow("PDF missing") << "gone.pdf" << 404 << "" << "Error: Exception: PDF file could not be loaded."
                                     << true;
        QTest::newRow("audio missing") << "call.mp3" << 404 << ""
                                       << "Error: Exception: Audio file could not be loaded." << true;
        // A JPEG has no preview rule, so it is refused by its name and the file is never fetched.
        QTest::newRow("jpg refused unfetched") << "Photo.JPG" << 200 << ""
                                               << "Error: Exception: Unsupported file type: Photo.JPG" << false;
    }

    void previews()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, window);
        QFETCH(QString, bar);
        QFETCH(bool, fetched);
        // Every row serves the same path; only the name decides the preview kind.
        m_backend->onJson("GET", kList, 200, fileList({{qPrintable(name), "/case/file"}}));
        FakeBackend::Response bytes;
        bytes.status = status;
        // A 200 returns a real sample PDF; a 404 returns a small JSON message, so a failed fetch
        // cannot be read as a file.
        bytes.body = status == 200 ? samplePdf() : QByteArray(R"({"message":"no"})");
        bytes.contentType = status == 200 ? "application/pdf" : "application/json";
        m_backend->on("GET", kFile, bytes);
        show();
        QTRY_COMPARE(tileCount(), 1);
        QTest::mouseClick(tile(name), Qt::LeftButton, {}, QPoint(4, 4));
        if (!window.isEmpty()) {
            QTRY_VERIFY(MovablePreviewManager::window(window));
            // Shown from a private copy on disk, never from memory; the copy
            // goes when the window closes.
            MovablePreviewOverlay *shown = MovablePreviewManager::window(window);
            QTRY_VERIFY(!shown->isLoading());
            // The window keeps no bytes in memory, only a path to a copy named like the shown
            // file, holding the fetched bytes unchanged.
            QVERIFY(!shown->fileBytes());
            QVERIFY(shown->filePath());
            const QString copy = *shown->filePath();
            QCOMPARE(QFileInfo(copy).fileName(), name);
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes.body);
            file.close();
            MovablePreviewManager::closeWindow(window);
            // Closing the window deletes its copy.
            QVERIFY(!QFileInfo::exists(copy));
        } else {
            QTRY_COMPARE(barText(), bar);
        }
        const auto asked = m_backend->requestsTo("GET", kFile);
        QCOMPARE(asked.size(), fetched ? 1 : 0);
        if (fetched) {
            QCOMPARE(asked.first().queryValue("file_name"), name);
            QCOMPARE(asked.first().header("Authorization"), QStringLiteral("Bearer tok-docs"));
        }
    }

    void uploadReloadsOnlyAfterSuccess_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("uploaded") << true;
        QTest::newRow("cancelled") << false;
    }

    void uploadReloadsOnlyAfterSuccess()
    {
        QFETCH(bool, upload);
        m_backend->onJson("POST", kUpload, 200, R"({"success": true, "message": "stored"})");
        show();
        // The first list request is waited for before upload starts, so the count of 2 below can
        // only come from a reload after the upload.
        QTRY_COMPARE(m_backend->requestsTo("GET", kList).size(), 1);
        QTRY_VERIFY(buttonIn(m_section, QStringLiteral("Upload Files")));
        QTest::mouseClick(buttonIn(m_section, QStringLiteral("Upload Files")), Qt::LeftButton);
        UploadFilesDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_host->findChild<UploadFilesDialog *>()));
        if (upload) {
            const QString path = m_dir.filePath(QStringLiteral("note.pdf"));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("%PDF");
            out.close();
            // The picker answers the next file dialog with this one file.
            m_picker->picks.push_back({path});
            QTest::mouseClick(buttonIn(dialog, QStringLiteral("Choose Files")), Qt::LeftButton);
            QTRY_VERIFY(buttonIn(dialog, QStringLiteral("Upload All Files"))->isEnabled());
            QTest::mouseClick(buttonIn(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
            QTRY_COMPARE(m_backend->requestsTo("GET", kList).size(), 2);
        } else {
            QTest::mouseClick(buttonIn(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
            QTRY_VERIFY(!m_host->findChild<UploadFilesDialog *>());
            // After cancelling, 100 ms gives a wrong reload time to happen before the count is
            // checked.
            QTest::qWait(100);
            QCOMPARE(m_backend->requestsTo("GET", kList).size(), 1);
        }
    }

    void downloadWritesTheArchiveOnce()
    {
        FakeBackend::Response zip;
        zip.body = ZipBytes::ofSize(4096);
        zip.contentType = "application/zip";
        // The 300 ms delay keeps the download running while the button state and a second start
        // are checked.
        zip.delay = std::chrono::milliseconds(300);
        m_backend->on("GET", kBulk, zip);
        show();
        QTRY_VERIFY(!m_section->isLoading());
        QPushButton *download = m_section->downloadButton();
        QTest::mouseClick(download, Qt::LeftButton);
        // A second press while it runs sends nothing.
        QVERIFY(!download->isEnabled());
        QCOMPARE(download->text(), QStringLiteral("Downloading..."));
        QVERIFY(m_section->progressBlock()->isVisibleTo(m_section));
        // A second start while one is running must send no request of its own; it is awaited so it
        // finishes before the count is checked.
        auto second = m_section->downloadAllDocuments();
        QTRY_VERIFY(!m_section->isDownloading());
        awaitTask(std::move(second));
        QCOMPARE(m_backend->requestsTo("GET", kBulk).size(), 1);

        // The test expects the company, case type and claim number joined by '_' with '.', '&' and
        // '/' removed and spaces turned to '_', so "&" between two spaces leaves a double
        // underscore.
        const QString name = QStringLiteral("AB_General__Co_Health-PA_HC202417_files.zip");
        QFile saved(QDir(downloads()).filePath(name));
        // On failure the message lists what Downloads holds instead.
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(QDir(downloads()).entryList().join(',')));
        QCOMPARE(saved.readAll(), zip.body);
        QCOMPARE(barText(), QStringLiteral("✅ All documents downloaded successfully!\n📁 Saved to: Downloads\n📄 File: ")
                                + name);
        QVERIFY(!m_section->progressBlock()->isVisibleTo(m_section));
        QCOMPARE(download->text(), QStringLiteral("ALL DOCS DOWNLOAD"));
        // After the download the button, the progress block and the progress value all return to
        // their idle state.
        QCOMPARE(m_section->downloadProgress(), 0.0);
    }

    void downloadFailuresWriteNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("bar");
        // Each failure shows its own reason after the same "Error downloading documents" prefix:
        // an empty body, a body that is not a ZIP, or a refusal with the server's message.
        QTest::newRow("empty body") << 200 << QByteArray()
                                    << "Error downloading documents: Exception: Download failed: the server sent an "
                                       "empty answer";
        QTest::newRow("not a ZIP") << 200 << QByteArray("<html>login</html>")
                                   << "Error downloading documents: Exception: Download failed: the server did not "
                                      "send a ZIP archive";
        QTest::newRow("404") << 404 << QByteArray(R"({"message": "No files for this claim"})")
                             << "Error downloading documents: Exception: Download failed: the server refused it "
                                "(404): No files for this claim";
    }

    void downloadFailuresWriteNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, bar);
        FakeBackend::Response answer;
        answer.status = status;
        answer.body = body;
        answer.contentType = status == 200 ? "application/zip" : "application/json";
        m_backend->on("GET", kBulk, answer);
        show();
        QTRY_VERIFY(!m_section->isLoading());
        QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        QTRY_COMPARE(barText(), bar);
        QTRY_VERIFY(m_section->downloadButton()->isEnabled());
        // Hidden files are listed too, so a partly written or temporary archive would also make
        // the check fail.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!m_section->progressBlock()->isVisibleTo(m_section));
    }

    void cutDownloadsSayTheyEndedEarly_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("bar");
        QTest::newRow("a case file's preview")
            << false
            << "Error: Exception: The download ended early: the file arrived incomplete and was not saved. Please try "
               "again.";
        QTest::newRow("all documents")
            << true
            << "Error downloading documents: Exception: The download ended early: the archive arrived incomplete and "
               "was not saved. Please try again.";
    }

    // A body cut at half its stated length: the download ended early, not a
    // lost connection, so no "No internet connection" notice; nothing stays.
    void cutDownloadsSayTheyEndedEarly()
    {
        QFETCH(bool, archive);
        QFETCH(QString, bar);
        QTemporaryDir temporary;
        // A private temporary folder is installed so the check at the end can see that no
        // temporary copy of the cut file stays behind.
        Folders::setInstance(std::make_unique<FixedFolders>(downloads(), QString(), temporary.path()));
        m_backend->onJson("GET", kList, 200, fileList({{"scan.pdf", "/case/scan.pdf"}}));
        show();
        QTRY_COMPARE(tileCount(), 1);
        const QByteArray whole = ZipBytes::ofSize(8192);
        FaultServer server;
        // The server states the whole length but sends only the first half.
        server.answerWith(FaultServer::cutAtHalf("application/zip", whole));
        // The list came from the backend; the file comes over the faulty line.
        test_session::pointAt(server);
        QStringList notices;
        // Top notices are collected instead of shown; the scope guard puts the presenter back even
        // when a check fails and the test returns early.
        TopNotice::setPresenter([&notices](const QString &text, const QColor &, std::chrono::milliseconds) { notices << text; });
        const auto restore = qScopeGuard([] { TopNotice::setPresenter({}); });
        if (archive)
            QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        else
            QTest::mouseClick(tile(QStringLiteral("scan.pdf")), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(barText(), bar);
        // A cut transfer is reported once and not retried, so exactly one request reaches the
        // server.
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(notices, QStringList());
        // The cut preview opens no window.
        QVERIFY(!MovablePreviewManager::window(QStringLiteral("pdf_scan.pdf")));
        QTRY_VERIFY(m_section->downloadButton()->isEnabled());
        QCOMPARE(QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void motorArchiveOffersOpenFolder_data()
    {
        QTest::addColumn<bool>("works");
        QTest::newRow("file manager shows it") << true;
        QTest::newRow("none: the path in blue") << false;
    }

    void motorArchiveOffersOpenFolder()
    {
        QFETCH(bool, works);
        auto log = std::make_shared<RecordingFileManager::Log>();
        log->works = works;
        // Installed before the section is built, and cleared at the end so later tests do not use
        // it.
        FileManager::setInstance(std::make_unique<RecordingFileManager>(log));
        FakeBackend::Response zip;
        zip.body = ZipBytes::ofSize(128);
        zip.contentType = "application/zip";
        m_backend->on("GET", kBulk, zip);
        show(CaseDocumentRules::motor());
        QTRY_VERIFY(!m_section->isLoading());
        QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(barText().startsWith(QStringLiteral("✅")));
        const QString path = QDir(downloads()).filePath(QStringLiteral("AB_General__Co_Health-PA_HC202417_files.zip"));
        // For motor the second line of the success bar reads "Downloads folder", and the bar
        // offers an Open Folder button.
        QCOMPARE(barText().section(QLatin1Char('\n'), 1, 1), QStringLiteral("📁 Saved to: Downloads folder"));
        QPushButton *open = buttonIn(m_host.get(), QStringLiteral("Open Folder"));
        QVERIFY(open);
        QTest::mouseClick(open, Qt::LeftButton);
        // Open Folder asks the file manager to show the saved archive itself, not its folder.
        QTRY_COMPARE(log->shown, QStringList{path});
        if (works) {
            QTest::qWait(50);
            // When showing works, no fallback "File saved to" bar follows; the 50 ms wait gives
            // one time to appear.
            QVERIFY(!barText().startsWith(QStringLiteral("File saved to: ")));
        } else {
            // When it fails, the full path is shown instead, as an info message.
            QTRY_COMPARE(barText(), QStringLiteral("File saved to: ") + path);
            QCOMPARE(m_host->currentMessageBar()->background(), MessageBar::colorOf(MessageKind::info));
        }
        FileManager::setInstance(nullptr);
    }

    void docxByLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("bar");
        QTest::newRow("motor fetches and shows it") << "motor" << "";
        QTest::newRow("tpp refuses it, lower-cased") << "tpp" << "Error: Exception: Unsupported file type: letter.docx";
    }

    void docxByLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, bar);
        // The name is in capitals and the path in lower case, so the rows show which of the two
        // each line's rules match on.
        m_backend->onJson("GET", kList, 200, fileList({{"Letter.DOCX", "case/x/letter.docx"}}));
        FakeBackend::Response bytes;
        // The content is not a real document; the motor row only checks that a window opens and
        // one authorized request was sent.
        bytes.body = QByteArray("PK\x03\x04", 4) + QByteArray("not really a document");
        bytes.contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        m_backend->on("GET", kFile, bytes);
        show(rulesOf(line));
        QTRY_COMPARE(tileCount(), 1);
        QTest::mouseClick(tile(QStringLiteral("Letter.DOCX")), Qt::LeftButton, {}, QPoint(4, 4));
        if (bar.isEmpty()) {
            QTRY_VERIFY(MovablePreviewManager::window(QStringLiteral("docx_Letter.DOCX")));
            const auto asked = m_backend->requestsTo("GET", kFile);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().header("Authorization"), QStringLiteral("Bearer tok-docs"));
        } else {
            QTRY_COMPARE(barText(), bar);
            // Tpp refuses the file before fetching it.
            QCOMPARE(m_backend->requestsTo("GET", kFile).size(), 0);
        }
    }

    // The window keeps answering while a large archive arrives and is written.
    void noStallWhileA50MbArchiveIsWritten()
    {
        FakeBackend::Response zip;
        // 50 MB sent in 100 chunks, 2 ms apart.
        zip.body = ZipBytes::ofSize(50 * 1024 * 1024);
        zip.contentType = "application/zip";
        zip.chunks = 100;
        zip.chunkDelay = std::chrono::milliseconds(2);
        m_backend->on("GET", kBulk, zip);
        show();
        QTRY_VERIFY(!m_section->isLoading());

        // The GUI thread's own time between two turns of its loop while the
        // archive arrives: a piece at a time, each handed to the sink's worker.
        QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        // The bound only ends a hang: a machine loaded at twice its cores
        // takes over a minute to pass 50 MB through the sanitizer build.
        const qint64 downloading = longestBusyStretch([this] { return !m_section->isDownloading(); }, 200000);
        QVERIFY2(!m_section->isDownloading(), "the archive was still arriving when the wait ended");
        QVERIFY2(barText().startsWith(QStringLiteral("✅")), qPrintable(barText()));
        // The saved archive must be as large as the body that was sent.
        QCOMPARE(QFileInfo(QDir(downloads()).filePath("AB_General__Co_Health-PA_HC202417_files.zip")).size(),
                 zip.body.size());
        // The bound: what the window would lose if the archive were held and
        // written here, measured now, on the machine as busy as it is now. A
        // loaded machine charges a stretch of 100-250 ms to this thread now
        // and then, whatever it runs, which a fixed limit cannot tell from a
        // stall; the whole archive costs more than that.
        QTemporaryFile probe;
        QVERIFY(probe.open());
        const qint64 before = threadCpuNanoseconds();
        // The least of it: one copy in memory, then written.
        const QByteArray held(zip.body.constData(), zip.body.size());
        QCOMPARE(probe.write(held), held.size());
        probe.close();
        const qint64 wholeArchive = threadCpuNanoseconds() - before;
        qInfo("longest GUI-thread busy stretch: %.1f ms; the whole archive written here: %.1f ms", downloading / 1e6,
              wholeArchive / 1e6);
        // The longest busy stretch during the download must stay below the cost of handling the
        // whole archive at once on the GUI thread.
        QVERIFY2(downloading < wholeArchive,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(downloading / 1e6).arg(wholeArchive / 1e6)));
    }
};

// Creates the application object, runs every private slot of the test class as a test, and returns
// the number of failures.
QTEST_MAIN(TestCaseDocumentsSection)
#include "tst_case_documents_section.moc"
