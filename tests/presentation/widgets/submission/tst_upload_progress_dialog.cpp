/*
 * Drives the claim-submission progress dialogs against a fake HTTP backend and checks, request by
 * request, what they send and what they show. Every test slot starts from the state `init` builds:
 * a new backend, a signed-in session, a scaled clock and a shown overlay host. The slot then opens
 * a dialog, either through a dialog class's `show` or through `ClaimSubmissionDialog::show` on a
 * `ClaimSubmission` it owns, and waits until the run completes or fails. It then compares the
 * recorded requests, the per-redraw texts gathered by `trace` and the error text. The flow under
 * test is the form post, then one assignment per investigator row, then one multipart upload
 * preceded by a file-list query. A retry or a later dialog resumes from the first step not known
 * to be done, and an outcome that may already have reached the server is settled by asking the
 * backend before anything is sent again.
 */
#include "presentation/theme/app_theme.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "presentation/cubits/submission/running_submissions.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/submission/tpp_upload_progress_dialog.h"
#include "presentation/widgets/submission/upload_progress_dialog.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"
#include "support/log_capture.h"
#include "support/overlay_teardown.h"
#include "support/refusing_port.h"
#include "support/test_session.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The session token set in `init`. Every request is expected to carry it as "Bearer " plus this
// value, and `cleanupTestCase` fails on any captured log line that contains it.
const QString kToken = QStringLiteral("tok-submit-91ab");
// Endpoint paths matched against the fake backend's recorded requests. The form endpoints are
// spelled inline because the one chosen depends on the claim.
const QString kUpload = QStringLiteral("/api/upload-case-files");
const QString kAssign = QStringLiteral("/api/assign-investigator-to-tab");
const QString kFileList = QStringLiteral("/api/get-uploaded-files-list");
const QString kClaimCheck = QStringLiteral("/api/check-claim-no-exists");
// The submission's note for an upload whose outcome is open. Error texts expecting it end with a
// newline followed by this note, so comparisons use this joined form.
const QString kUnknownUpload = QLatin1Char('\n') + QString::fromLatin1(ClaimSubmission::kUnknownUploadNote);

// The user `init` signs in with, together with `kToken`.
Auth signedInUser() { return test_session::user(QStringLiteral("kavya"), QStringLiteral("admin")); }

// Returns the first push button under `root` whose text matches exactly and that is visible
// relative to `root`, or null. A button hidden in the current state, such as Continue on a failed
// dialog, is therefore reported as absent. Tests that click the result rely on the button being
// found.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    }
    return nullptr;
}

// A file list answer naming `names`, in order.
QByteArray fileList(const QStringList &names)
{
    // Each entry gets the same file path, because only `file_name` is compared. Names are spliced
    // into the JSON as raw bytes, so they must not need escaping. For example, {"a.pdf"} becomes
    // {"success":true,"files":[{"file_name":"a.pdf","file_path":"/f/1"}]}.
    QByteArrayList files;
    for (const QString &name : names)
        files << R"({"file_name":")" + name.toUtf8() + R"(","file_path":"/f/1"})";
    return R"({"success":true,"files":[)" + files.join(',') + "]}";
}

// Looks the label up by object name and dereferences it directly, so the named label must exist in
// the dialog.
QString labelText(QWidget *root, const char *name) { return root->findChild<QLabel *>(QLatin1String(name))->text(); }

// What one run of a dialog showed, redraw by redraw.
struct Trace {
    QStringList statuses;
    QStringList filePercents;
    QStringList formPercents;
};

} // namespace

class TestUploadProgressDialog : public QObject {
    Q_OBJECT

private:
    // Holds the attachments written by `attachment` and the preferences file for the whole run.
    // `initTestCase` checks that it is valid.
    QTemporaryDir m_dir;
    // Recreated in `init` and dropped in `cleanup`, so routes, queued answers and recorded
    // requests never carry over between tests.
    std::unique_ptr<FakeBackend> m_backend;
    // A base URL whose connections are refused. Tests point `BASE_URL` at it to get a connection
    // failure in which nothing was sent.
    RefusingPort m_refusing;
    std::unique_ptr<OverlayHost> m_host;
    // Created once in `initTestCase`, so `cleanupTestCase` can scan the log lines of every test
    // for the token.
    std::unique_ptr<LogCapture> m_log;
    // Message bars seen by `eventFilter` as "colour|text". Cleared in `init`.
    QStringList m_bars;

    QString attachment(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    // A health claim with one investigator row. As the assignment query in the health test shows,
    // the row's first two fields become `investigator_name` and `tab_name`, its last field becomes
    // `assigned_by`, and `case_of` comes from `claim_of`. `claimNumber` and `formData.claim_no`
    // hold the same number, whose slash and space exercise the query encodings checked later.
    ClaimSubmissionArguments healthClaim(QStringList attachments = {})
    {
        ClaimSubmissionArguments args;
        args.claimLine = QStringLiteral("health_claims");
        args.claimNumber = QStringLiteral("HC/2024 01");
        args.companyName = QStringLiteral("New India GIC");
        args.caseType = QStringLiteral("Reimbursement");
        args.attachments = std::move(attachments);
        args.formData = Json::parse(R"({"claim_no":"HC/2024 01","claim_of":"HEALTH","company":"New India GIC",
            "investigators":[["Asha Rao","Insured Tab","01/02/2024","10:00","active","","","Admin"]]})");
        return args;
    }

    // A motor (MACT) claim with no claim line and an empty investigator list, so a run sends the
    // form post and, when files are attached, the upload, with no assignment requests.
    ClaimSubmissionArguments tppClaim(QStringList attachments = {})
    {
        ClaimSubmissionArguments args;
        args.claimNumber = QStringLiteral("MACT 7");
        args.companyName = QStringLiteral("New India GIC");
        args.caseType = QStringLiteral("Death");
        args.attachments = std::move(attachments);
        args.formData = Json::parse(R"({"claim_no":"MACT 7","claim_of":"MACT","investigators":[]})");
        return args;
    }

    // Sets a standing success answer for every form endpoint, the assignment and the upload.
    // `formStatus` lets a test choose 200 instead of 201; both count as success. Tests add their
    // own answers after this call: a later `onJson` or `on` on the same route replaces this one,
    // and a `queue` entry answers one request before the standing answer applies again, as the
    // retry tests rely on.
    void answerEverything(int formStatus = 201)
    {
        for (const char *path : {"/api/upload-form-health", "/api/upload-form-od", "/api/upload-form-mact"})
            m_backend->onJson(QStringLiteral("POST"), QLatin1String(path), formStatus, R"({"id":"x"})");
        m_backend->onJson(QStringLiteral("PUT"), kAssign, 200, "{}");
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"message":"saved"})");
    }

    // Finds the dialog that a `show` call placed under the host, or null if none is open.
    static ClaimSubmissionDialog *openDialog(OverlayHost *host)
    {
        return host->findChild<ClaimSubmissionDialog *>();
    }

    // Connects with the dialog as context, so the lambda goes away with the dialog. The `Trace`
    // must outlive the dialog's emissions. Each redraw records the status text and both percent
    // labels as they stand at that moment.
    static void trace(ClaimSubmissionDialog *dialog, Trace *into)
    {
        QObject::connect(dialog, &ClaimSubmissionDialog::stateChanged, dialog, [dialog, into] {
            into->statuses << dialog->statusMessage();
            into->filePercents << labelText(dialog, "filePercent");
            into->formPercents << labelText(dialog, "formPercent");
        });
    }

    // True once the run has stopped, whether it failed or completed.
    static bool settled(ClaimSubmissionDialog *dialog) { return dialog->hasError() || dialog->isCompleted(); }

    // Runs a dialog to its failed state and returns its error text.
    template <typename Dialog>
    QString failureOf(ClaimSubmissionArguments args)
    {
        // Returns the error text, or a marker string saying at which stage the run left the
        // failure path, so a `QCOMPARE` shows what went wrong. It waits up to 15 s for the run to
        // settle, which covers the scaled upload deadline. The `QPointer` catches a dialog that
        // was deleted meanwhile. The dialog is then closed with Close, and its task must finish
        // false.
        auto task = Dialog::show(m_host.get(), std::move(args));
        QPointer<ClaimSubmissionDialog> dialog = openDialog(m_host.get());
        if (!dialog)
            return QStringLiteral("<no dialog>");
        if (!QTest::qWaitFor([&] { return !dialog || settled(dialog); }, 15000) || !dialog || !dialog->hasError())
            return QStringLiteral("<did not fail>");
        const QString text = dialog->errorMessage().value_or(QString());
        QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
        if (awaitTask(std::move(task)))
            return QStringLiteral("<closed with true>");
        return text;
    }

protected:
    // Records a `MessageBarWidget` when it is polished as a child of the host, before it can time
    // out and vanish. Each entry is its background colour name and text. Events always continue to
    // the base filter, so nothing is swallowed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Message bars are recorded as they appear: they go after a few seconds.
        if (watched == m_host.get() && event->type() == QEvent::ChildPolished) {
            if (auto *bar = qobject_cast<MessageBarWidget *>(static_cast<QChildEvent *>(event)->child()))
                m_bars << bar->background().name() + QLatin1Char('|') + bar->text();
        }
        return QObject::eventFilter(watched, event);
    }

private Q_SLOTS:
    // Test mode keeps `QStandardPaths` away from the user's real directories. Preferences are read
    // from an ini file inside the temporary directory. The light theme is applied once for the
    // whole run.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
        AppTheme::lightTheme().apply(*qApp);
        m_log = std::make_unique<LogCapture>();
    }

    // The backend must exist before `pointAt` directs the session at it. The session is set with
    // the known token before any dialog runs. The event filter is installed before `show`, so bars
    // added later are seen.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        test_session::pointAt(*m_backend);
        AuthService::instance().setSessionForTesting(signedInUser(), kToken);
        // The 1-second close and the 120-second deadline, shortened.
        Clock::setIntervalScaleForTesting(0.05);
        m_host = std::make_unique<OverlayHost>();
        m_host->setContent(new QWidget);
        m_host->resize(1000, 800);
        m_host->installEventFilter(this);
        m_host->show();
        m_bars.clear();
    }

    // Tears down the host and its dialogs first, then drops the backend, then resets the clock, so
    // the next test starts from the default interval scale before its own `init` sets it again.
    void cleanup()
    {
        tearDownOverlayHost(m_host);
        m_backend.reset();
        Clock::reset();
    }

    void cleanupTestCase()
    {
        // Each captured line from the whole run is checked. `QVERIFY2` prints the offending line
        // on failure.
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        m_log.reset();
    }

    // Rows pair `claim_of` and case type with the form endpoint expected. When `claim_of` is
    // present it decides the endpoint even against a case type that points elsewhere, for example
    // HEALTH with OD goes to the health endpoint. Matching is case-sensitive: "health" goes to the
    // OD endpoint. A null `claim_of` removes the key, and the case type decides. Reimbursement and
    // health give the health endpoint, Cattle gives the OD endpoint, and PA, Pay and Recovery and
    // Health-PA give the MACT endpoint.
    void endpointFollowsClaimOfThenCaseType_data()
    {
        QTest::addColumn<QString>("claimOf");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("HEALTH") << "HEALTH" << "OD" << "/api/upload-form-health";
        QTest::newRow("MOTOR") << "MOTOR" << "Reimbursement" << "/api/upload-form-od";
        QTest::newRow("OD") << "OD" << "Death" << "/api/upload-form-od";
        QTest::newRow("MACT") << "MACT" << "OD" << "/api/upload-form-mact";
        QTest::newRow("TPP") << "TPP" << "Reimbursement" << "/api/upload-form-mact";
        QTest::newRow("case-sensitive claim_of") << "health" << "Theft" << "/api/upload-form-od";
        QTest::newRow("fallback Reimbursement") << QString() << "Reimbursement" << "/api/upload-form-health";
        QTest::newRow("fallback health") << QString() << "health" << "/api/upload-form-health";
        QTest::newRow("fallback Cattle") << QString() << "Cattle" << "/api/upload-form-od";
        QTest::newRow("fallback PA is not OD") << QString() << "PA" << "/api/upload-form-mact";
        QTest::newRow("fallback Pay and Recovery") << QString() << "Pay and Recovery" << "/api/upload-form-mact";
        QTest::newRow("fallback Health-PA") << QString() << "Health-PA" << "/api/upload-form-mact";
    }

    // Removes the investigators and sends no attachments, so the form post must be the only
    // request. Its body must equal the edited form data exactly, and it must carry the bearer
    // header.
    void endpointFollowsClaimOfThenCaseType()
    {
        QFETCH(QString, claimOf);
        QFETCH(QString, caseType);
        QFETCH(QString, endpoint);
        answerEverything();
        ClaimSubmissionArguments args = healthClaim();
        // The case type is set on the arguments, not in the form data, yet it still steers the
        // endpoint in the fallback rows.
        args.caseType = caseType;
        args.formData.erase("investigators");
        if (claimOf.isNull())
            args.formData.erase("claim_of");
        else
            args.formData["claim_of"] = toUtf8(claimOf);
        QVERIFY(awaitTask(UploadProgressDialog::show(m_host.get(), args)));
        const QList<FakeBackend::Request> posts = m_backend->requestsTo(QStringLiteral("POST"), endpoint);
        QCOMPARE(posts.size(), 1);
        QVERIFY(parseJson(posts[0].body) == args.formData);
        QCOMPARE(posts[0].header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        QCOMPARE(m_backend->requestCount(), 1);
    }

    // Runs the full health flow with three files and checks each recorded request and each redraw.
    void healthClaimWithFilesGoesThroughEveryStep()
    {
        answerEverything();
        // The middle file name holds backslashes. The upload must send only the part after the
        // last backslash as the file name, as the names check below expects.
        const QStringList files{attachment(QStringLiteral("bill one.pdf"), "%PDF-1 bill"),
                                attachment(QStringLiteral("C:\\Users\\asha\\scan.png"), "PNGDATA"),
                                attachment(QStringLiteral("notes.txt"), "notes")};
        auto task = UploadProgressDialog::show(m_host.get(), healthClaim(files));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Uploading Claim"));
        // Read before `trace` connects, so "Preparing..." is the initial text and is not part of
        // `seen.statuses`.
        QCOMPARE(dialog->statusMessage(), QStringLiteral("Preparing..."));
        Trace seen;
        trace(dialog, &seen);
        QTRY_VERIFY(dialog->isCompleted());
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Upload Complete"));
        QVERIFY(button(dialog, QStringLiteral("Continue")));
        QVERIFY(awaitTask(std::move(task)));

        // `trace` connects after `show`, so the first recorded redraw is the form post starting.
        // The per-file statuses come between "Uploading files..." and the batch result.
        QCOMPARE(seen.statuses,
                 QStringList({"Submitting claim form...", "Form submitted successfully", "Assigning investigators...",
                              "Uploading files...", "Uploading file 1 of 3...", "Uploading file 2 of 3...",
                              "Uploading file 3 of 3...", "Files uploaded successfully",
                              "Upload completed successfully!"}));
        // The bar counts the files added to the request, before it is sent.
        QCOMPARE(seen.filePercents.mid(3, 5), QStringList({"0%", "33%", "66%", "100%", "100%"}));
        // The form bar shows 10% while the post is out, and 100% once it is accepted.
        QCOMPARE(seen.formPercents.first(), QStringLiteral("10%"));
        QCOMPARE(seen.formPercents.at(1), QStringLiteral("100%"));

        const QList<FakeBackend::Request> assigns = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        QCOMPARE(assigns.size(), 1);
        // The assignment query encodes a space as "+" and a slash as %2F. `case_of` comes from the
        // form's `claim_of`, and `assigned_by` comes from the row's last field.
        QCOMPARE(assigns[0].rawQuery, QStringLiteral("form_id=HC%2F2024+01&investigator_name=Asha+Rao&tab_name=Insured+Tab"
                                                     "&case_of=HEALTH&assigned_by=Admin"));
        QCOMPARE(assigns[0].header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));

        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), 1);
        const FakeBackend::Request &upload = uploads[0];
        // The health upload query encodes a space as %20, while the TPP test expects "+". The
        // claim number's slash becomes %2F here too.
        QCOMPARE(upload.rawQuery,
                 QStringLiteral("company_name=New%20India%20GIC&case_type=Reimbursement&claim_number=HC%2F2024%2001"));
        QCOMPARE(upload.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        QCOMPARE(upload.header(QStringLiteral("Accept")), std::optional<QString>("application/json"));
        QVERIFY(upload.header(QStringLiteral("Content-Type"))->startsWith(QStringLiteral("multipart/form-data; boundary=")));
        // One form field named `filename` carrying "Attached_Files", followed by one `files` part
        // per attachment, in the order given.
        QCOMPARE(upload.parts.size(), 4);
        QCOMPARE(upload.parts[0].name, QStringLiteral("filename"));
        QCOMPARE(upload.parts[0].content, QByteArray("Attached_Files"));
        QStringList names;
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(upload.parts[i].name, QStringLiteral("files"));
            QCOMPARE(upload.parts[i].contentType, QStringLiteral("application/octet-stream"));
            names << upload.parts[i].fileName;
        }
        QCOMPARE(names, QStringList({"bill one.pdf", "scan.png", "notes.txt"}));
        // Checks that the second part carries the second file's bytes, so the part order follows
        // the attachment order.
        QCOMPARE(upload.parts[2].content, QByteArray("PNGDATA"));
    }

    // With no attachments and an empty investigator array, the run still passes through "Assigning
    // investigators..." and completes. Its only request is the form post.
    void noFilesNoRowsCompletesAfterAssigning()
    {
        // Answers the post with 200 instead of 201; both must count as success.
        answerEverything(200);
        ClaimSubmissionArguments args = healthClaim();
        args.formData["investigators"] = Json::array();
        auto task = UploadProgressDialog::show(m_host.get(), args);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        // The file percent label is hidden from the start when there is nothing to upload.
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("filePercent"))->isVisibleTo(dialog));
        Trace seen;
        trace(dialog, &seen);
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(seen.statuses, QStringList({"Submitting claim form...", "Form submitted successfully",
                                             "Assigning investigators...", "Upload completed successfully!"}));
        QCOMPARE(m_backend->requestCount(), 1);
    }

    // The TPP dialog uses the MACT endpoint and its own title and texts. In the upload, the
    // "Attached_Files" value moves from a form part into the query, leaving one part per file.
    void tppDialogUsesItsOwnEndpointTextsAndQuery()
    {
        answerEverything();
        const QStringList files{attachment(QStringLiteral("fir copy.pdf"), "FIR")};
        auto task = TPPUploadProgressDialog::show(m_host.get(), tppClaim(files));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Uploading TPP Claim"));
        Trace seen;
        trace(dialog, &seen);
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(seen.statuses,
                 QStringList({"Submitting TPP claim form...", "TPP form submitted successfully",
                              "Assigning investigators...", "Uploading files...", "Uploading file 1 of 1...",
                              "TPP files uploaded successfully", "Upload completed successfully!"}));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-mact")).size(), 1);
        const FakeBackend::Request upload = m_backend->requestsTo(QStringLiteral("POST"), kUpload).first();
        // Unlike the health upload, spaces here are encoded as "+", and `filename` appears in the
        // query.
        QCOMPARE(upload.rawQuery, QStringLiteral("company_name=New+India+GIC&case_type=Death&claim_number=MACT+7"
                                                 "&filename=Attached_Files"));
        QCOMPARE(upload.header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        QCOMPARE(upload.parts.size(), 1);
        QCOMPARE(upload.parts[0].name, QStringLiteral("files"));
        QCOMPARE(upload.parts[0].fileName, QStringLiteral("fir copy.pdf"));
    }

    // Rows give the form post and upload statuses and the exact error expected. Errors nest as
    // "Exception: <step text>: Exception: <cause>". A health 401 or 403 becomes the login text,
    // while TPP keeps a 401 as the raw status and body and turns a 403 into an access-denied text.
    // Any other failure shows the status, a dash and the raw body. Only the health upload 502 row
    // adds the open-outcome note.
    void failuresShowTheirNestedText_data()
    {
        QTest::addColumn<bool>("tpp");
        QTest::addColumn<int>("formStatus");
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QString>("error");
        QTest::newRow("health post 500") << false << 500 << 200
                                         << "Exception: Failed to submit form: Exception: Form upload failed: 500 - {\"detail\":\"bad\"}";
        QTest::newRow("health post 401") << false << 401 << 200
                                         << "Exception: Failed to submit form: Exception: Authentication failed. Please login again.";
        QTest::newRow("health post 403") << false << 403 << 200
                                         << "Exception: Failed to submit form: Exception: Authentication failed. Please login again.";
        QTest::newRow("health upload 403") << false << 201 << 403
                                           << "Exception: Failed to upload files: Exception: Authentication failed. Please login again.";
        QTest::newRow("health upload 502") << false << 201 << 502
                                           << "Exception: Failed to upload files: Exception: File upload failed: 502 - {\"detail\":\"bad\"}"
                + kUnknownUpload;
        QTest::newRow("tpp post 401") << true << 401 << 200
                                      << "Exception: Failed to submit TPP form: Exception: TPP Form upload failed: 401 - {\"detail\":\"bad\"}";
        QTest::newRow("tpp post 403") << true << 403 << 200
                                      << "Exception: Failed to submit TPP form: Exception: Access denied. You do not have permission to upload claims.";
        QTest::newRow("tpp upload 401") << true << 200 << 401
                                        << "Exception: Failed to upload TPP files: Exception: TPP File upload failed: 401 - {\"detail\":\"bad\"}";
        QTest::newRow("tpp upload 403") << true << 200 << 403
                                        << "Exception: Failed to upload TPP files: Exception: Access denied. You do not have permission to upload files.";
    }

    // The overrides replace the standing form answers with the row's status. A success status with
    // the "bad" body still counts as accepted. `healthClaim` posts to the health endpoint and
    // `tppClaim` posts to the MACT endpoint, so the OD endpoint is left as it is.
    void failuresShowTheirNestedText()
    {
        QFETCH(bool, tpp);
        QFETCH(int, formStatus);
        QFETCH(int, uploadStatus);
        QFETCH(QString, error);
        answerEverything();
        for (const char *path : {"/api/upload-form-health", "/api/upload-form-mact"})
            m_backend->onJson(QStringLiteral("POST"), QLatin1String(path), formStatus, R"({"detail":"bad"})");
        m_backend->onJson(QStringLiteral("POST"), kUpload, uploadStatus, R"({"detail":"bad"})");
        const QStringList files{attachment(QStringLiteral("a.pdf"), "A")};
        const QString text = tpp ? failureOf<TPPUploadProgressDialog>(tppClaim(files))
                                 : failureOf<UploadProgressDialog>(healthClaim(files));
        QCOMPARE(text, error);
    }

    // Checks the failed dialog's face: texts, hidden bars, which buttons show, Escape ignored, and
    // Close ending the task false.
    void failedDialogShowsErrorAndHidesBars()
    {
        answerEverything();
        // A body that is not JSON appears in the error as it stands, and it is logged raw.
        m_backend->onJson(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health"), 500, "boom");
        auto task = UploadProgressDialog::show(m_host.get(), healthClaim({attachment(QStringLiteral("b.pdf"), "B")}));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Upload Failed"));
        QCOMPARE(labelText(dialog, "statusLabel"), QStringLiteral("Upload failed"));
        QCOMPARE(labelText(dialog, "errorLabel"),
                 QStringLiteral("Exception: Failed to submit form: Exception: Form upload failed: 500 - boom"));
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("formPercent"))->isVisibleTo(dialog));
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("filePercent"))->isVisibleTo(dialog));
        QVERIFY(button(dialog, QStringLiteral("Retry")));
        QVERIFY(!button(dialog, QStringLiteral("Continue")));
        // Esc does not close it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The dialog is still open after Escape, so only Close ends it.
        QCOMPARE(m_host->openDialogCount(), 1);
        QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), false);
        // A failed form post stops the run before the upload step.
        QVERIFY(m_backend->requestsTo(QStringLiteral("POST"), kUpload).isEmpty());
        QVERIFY(m_log->contains(QStringLiteral("❌ Raw error response: boom")));
    }

    // Three failures that come from below the HTTP status each keep their own text in the error.
    void platformFailuresKeepTheirOwnText()
    {
        // Points the base URL at the refusing port, so the form post fails to connect. The error
        // keeps its `SocketException` prefix.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_refusing.baseUrl()));
        AuthService::resetBaseUrl();
        QVERIFY(failureOf<UploadProgressDialog>(healthClaim())
                    .startsWith(QStringLiteral("Exception: Failed to submit form: SocketException: ")));

        // Back to the fake backend, with an attachment path that was never written. The run fails
        // while opening the file, before any upload request goes out.
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_backend->baseUrl()));
        answerEverything();
        const QString missing = m_dir.filePath(QStringLiteral("vanished.pdf"));
        const QString text = failureOf<UploadProgressDialog>(healthClaim({missing}));
        QVERIFY2(text.startsWith(QStringLiteral("Exception: Failed to upload files: Exception: Cannot open file")),
                 qPrintable(text));
        QVERIFY(m_backend->requestsTo(QStringLiteral("POST"), kUpload).isEmpty());

        // With no session, the TPP form post fails with the authentication-required text.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        QCOMPARE(failureOf<TPPUploadProgressDialog>(tppClaim()),
                 QStringLiteral("Exception: Failed to submit TPP form: Exception: Authentication required. Please login again."));
    }

    // The session is dropped while the accepted TPP post is still in flight. The following upload
    // step must then fail on the missing session without sending anything.
    void tppUploadNeedsASignedInUser()
    {
        answerEverything();
        // A 300 ms delay leaves time to sign out after `waitForRequests(1)` confirms the post is
        // out.
        FakeBackend::Response slow = FakeBackend::Response::json(201, "{}");
        slow.delay = std::chrono::milliseconds(300);
        m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/upload-form-mact"), slow);
        auto task = TPPUploadProgressDialog::show(m_host.get(), tppClaim({attachment(QStringLiteral("c.pdf"), "C")}));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QVERIFY(m_backend->waitForRequests(1));
        // Signed out while the claim post is on its way.
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
        QTRY_VERIFY(dialog->hasError());
        QCOMPARE(*dialog->errorMessage(),
                 QStringLiteral("Exception: Failed to upload TPP files: Exception: Authentication required. Please login again."));
        QVERIFY(m_backend->requestsTo(QStringLiteral("POST"), kUpload).isEmpty());
        // Closes from code instead of a button. The task then finishes false.
        dialog->closeWith(false);
        QCOMPARE(awaitTask(std::move(task)), false);
    }

    // Both rows end with the open-outcome note, since a request cut off by its deadline may still
    // have been received.
    void uploadDeadline_data()
    {
        QTest::addColumn<bool>("tpp");
        QTest::addColumn<QString>("error");
        QTest::newRow("health") << false << "Exception: Failed to upload files: Exception: File upload timed out" + kUnknownUpload;
        QTest::newRow("tpp") << true << "Exception: Failed to upload TPP files: Exception: TPP File upload timed out" + kUnknownUpload;
    }

    void uploadDeadline()
    {
        QFETCH(bool, tpp);
        QFETCH(QString, error);
        // With this scale, `silence()` never answers and the 0.6 s upload deadline fires, well
        // within `failureOf`'s 15 s wait.
        Clock::setIntervalScaleForTesting(0.005); // 120 s -> 0.6 s
        answerEverything();
        m_backend->on(QStringLiteral("POST"), kUpload, FakeBackend::Response::silence());
        const QStringList files{attachment(QStringLiteral("d.pdf"), "D")};
        const QString text = tpp ? failureOf<TPPUploadProgressDialog>(tppClaim(files))
                                 : failureOf<UploadProgressDialog>(healthClaim(files));
        QCOMPARE(text, error);
    }

    // The single queued 500 fails only the first upload. `isClaimPosted` then shows that Retry
    // must skip the post and the assignment.
    void retryResumesAtTheFailedUpload()
    {
        answerEverything();
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(500, "disk full"));
        auto task = UploadProgressDialog::show(m_host.get(), healthClaim({attachment(QStringLiteral("e.pdf"), "E")}));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QCOMPARE(*dialog->errorMessage(),
                 QStringLiteral("Exception: Failed to upload files: Exception: File upload failed: 500 - disk full"));
        QVERIFY(dialog->isClaimPosted());

        Trace seen;
        trace(dialog, &seen);
        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        // The claim and its assignment went once; only the upload ran again.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 2);
        // A refused upload holds nothing: its files go again, settled by no
        // list; each upload only asks the list just before it.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kFileList).size(), 2);
        QCOMPARE(m_backend->requests().last().path, kUpload);
        QVERIFY(!seen.statuses.contains(QStringLiteral("Submitting claim form...")));
        // On a retry the form bar starts at 100%, because the post is already done.
        QCOMPARE(seen.formPercents.first(), QStringLiteral("100%"));
        QCOMPARE(seen.statuses.last(), QStringLiteral("Upload completed successfully!"));
    }

    // The submission outlives its dialog: a second dialog on it goes on from
    // what the backend already holds.
    void aSecondDialogGoesOnFromWhatRemains_data()
    {
        // Runs once for each dialog line, health and TPP.
        QTest::addColumn<bool>("tpp");
        QTest::newRow("health") << false;
        QTest::newRow("tpp") << true;
    }
    // The `ClaimSubmission` is parented to the host, so it outlives the first dialog. The second
    // `show` on the same job sends only the upload.
    void aSecondDialogGoesOnFromWhatRemains()
    {
        QFETCH(bool, tpp);
        answerEverything();
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(500, "disk full"));
        ClaimSubmissionArguments args = tpp ? tppClaim({attachment(QStringLiteral("f.pdf"), "F")})
                                            : healthClaim({attachment(QStringLiteral("f.pdf"), "F")});
        // `tppClaim` has no investigators. One row is added so the TPP run has an assignment to
        // skip on the second pass.
        if (tpp)
            args.formData["investigators"] = Json::parse(R"([["Asha Rao","Driver Tab"]])");
        auto *job = new ClaimSubmission(std::move(args), tpp ? TPPUploadProgressDialog::line() : UploadProgressDialog::line(),
                                        m_host.get());
        auto first = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        // After the failed upload, the job records the post and the assignment as done, and the
        // file still as remaining.
        QVERIFY(job->state().claimPosted && job->state().assignmentDone && !job->remainingFiles().isEmpty());
        QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(first)));

        QVERIFY(awaitTask(ClaimSubmissionDialog::show(m_host.get(), job)));
        // Counts posts over both form endpoints, so one assertion covers both rows.
        int posts = 0;
        for (const char *path : {"/api/upload-form-health", "/api/upload-form-mact"})
            posts += static_cast<int>(m_backend->requestsTo(QStringLiteral("POST"), QLatin1String(path)).size());
        QCOMPARE(posts, 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 2);
        QVERIFY(job->remainingFiles().isEmpty() && job->isCompleted());
        // Done is done: another dialog sends nothing and closes with true.
        QVERIFY(awaitTask(ClaimSubmissionDialog::show(m_host.get(), job)));
        // The post, the assignment, and two uploads, each after the file list just before it.
        QCOMPARE(m_backend->requestCount(), 6);
    }

    // A queued 500 fails the first MACT post, so `isClaimPosted` stays false and Retry must post
    // again.
    void retryPostsAgainWhenThePostFailed()
    {
        answerEverything();
        m_backend->queue(QStringLiteral("POST"), QStringLiteral("/api/upload-form-mact"),
                         FakeBackend::Response::json(500, "busy"));
        auto task = TPPUploadProgressDialog::show(m_host.get(), tppClaim());
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QVERIFY(!dialog->isClaimPosted());
        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        // Checked right after the click: the retry has already reset the form bar to 0.1, the same
        // 10% shown when a post starts.
        QCOMPARE(dialog->formProgress(), 0.1);
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-mact")).size(), 2);
    }

    // A refused assignment holds nothing back: the files still go up. It is
    // shown in red, and Retry sends only that row, never the claim again.
    void refusedAssignmentDoesNotHoldBackTheFiles()
    {
        // Two investigator rows are sent. Only the first assignment is refused, by the queued 500,
        // and the second succeeds.
        answerEverything();
        m_backend->queue(QStringLiteral("PUT"), kAssign, FakeBackend::Response::json(500, "tab locked"));
        ClaimSubmissionArguments args = healthClaim({attachment(QStringLiteral("h.pdf"), "H")});
        args.formData["investigators"].push_back(Json::array({"Ravi Kumar", "Hospital Tab"}));
        auto *job = new ClaimSubmission(std::move(args), UploadProgressDialog::line(), m_host.get());
        QStringList warnings;
        // The warning callback must receive the same refusal text that the dialog shows as its
        // error.
        job->setWarningCallback([&warnings](const QString &text) { warnings << text; });
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        const QString refused = QStringLiteral("Failed to assign investigator \"Asha Rao\" to \"Insured Tab\": tab locked");
        QCOMPARE(*dialog->errorMessage(), refused);
        QCOMPARE(warnings, QStringList{refused});
        // The dialog shows the failed-assignments status and the Upload Failed title, even though
        // the upload went through.
        QCOMPARE(dialog->statusMessage(), QString::fromLatin1(ClaimSubmission::kAssignmentsFailed));
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Upload Failed"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 2);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        QVERIFY(job->remainingFiles().isEmpty());

        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        const auto assigns = m_backend->requestsTo(QStringLiteral("PUT"), kAssign);
        // The third assignment names the first row again, so Retry resends only the refused row.
        QCOMPARE(assigns.size(), 3);
        QCOMPARE(assigns[2].queryValue(QStringLiteral("investigator_name")), QStringLiteral("Asha Rao"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
    }

    // The claim post and the assignments wait as long as the server takes:
    // a repeat after a deadline could save the claim twice.
    void postAndAssignmentsHaveNoDeadline()
    {
        // The scaled interval falls below the floor, so any deadline on these requests would end
        // long before the 1500 ms delays below.
        Clock::setIntervalScaleForTesting(0.01); // 30 s -> the 500 ms floor
        answerEverything();
        FakeBackend::Response late = FakeBackend::Response::json(201, R"({"id":"x"})");
        late.delay = std::chrono::milliseconds(1500);
        m_backend->on(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health"), late);
        FakeBackend::Response lateAssign = FakeBackend::Response::json(200, "{}");
        lateAssign.delay = std::chrono::milliseconds(1500);
        m_backend->on(QStringLiteral("PUT"), kAssign, lateAssign);
        // Succeeding with exactly one post and one assignment shows that neither was cut off by a
        // deadline and sent again.
        QVERIFY(awaitTask(UploadProgressDialog::show(m_host.get(), healthClaim())));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
    }

    // A post that may have gone through (a 2xx that cannot be read, a
    // gateway's 502 or 504) is never posted again unasked: Retry asks the
    // backend about the claim number first.
    void unknownPostOutcomeIsSettledByAsking_data()
    {
        // `posts` is the number of form posts expected in the end: 1 when the check says the
        // backend holds the claim, 2 when it says it does not. `completes` is false when the check
        // itself fails, and the dialog then stays failed.
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<QByteArray>("checkAnswer");
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("completes");
        QTest::newRow("a web page, the backend holds it") << 200 << QByteArray("true") << 200 << 1 << true;
        QTest::newRow("a web page, the backend lacks it") << 200 << QByteArray("false") << 200 << 2 << true;
        QTest::newRow("a web page, the check fails") << 200 << QByteArray("oops") << 500 << 1 << false;
        QTest::newRow("a gateway's 504, the backend holds it") << 504 << QByteArray("true") << 200 << 1 << true;
        QTest::newRow("a gateway's 502, the backend holds it") << 502 << QByteArray("true") << 200 << 1 << true;
        QTest::newRow("a gateway's 504, the backend lacks it") << 504 << QByteArray("false") << 200 << 2 << true;
    }
    // The first post gets the row's status with an HTML page. Both an unreadable 2xx and a 502 or
    // 504 leave its outcome open, so the error ends with the open-post note and has no "try
    // again".
    void unknownPostOutcomeIsSettledByAsking()
    {
        QFETCH(int, postStatus);
        QFETCH(QByteArray, checkAnswer);
        QFETCH(int, checkStatus);
        QFETCH(int, posts);
        QFETCH(bool, completes);
        answerEverything();
        FakeBackend::Response page = FakeBackend::Response::json(postStatus, "<html><body>Gateway</body></html>");
        page.contentType = "text/html";
        m_backend->queue(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health"), page);
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, checkStatus, checkAnswer);
        auto task = UploadProgressDialog::show(m_host.get(), healthClaim({attachment(QStringLiteral("k.pdf"), "K")}));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QVERIFY(!dialog->errorMessage()->contains(QLatin1String("try again")));
        QVERIFY2(dialog->errorMessage()->endsWith(QString::fromLatin1(ClaimSubmission::kUnknownPostNote)),
                 qPrintable(*dialog->errorMessage()));
        QVERIFY(dialog->submission()->mayHoldClaim());
        // No check is made before Retry. The backend is asked only when the user retries.
        QVERIFY(m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).isEmpty());

        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        // Waits for the retried run to stop before counting the check and the posts.
        QTRY_VERIFY(!dialog->submission()->isRunning());
        const auto asked = m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck);
        QCOMPARE(asked.size(), 1);
        // The check sends the claim number in the `vehicle_number` query parameter.
        QCOMPARE(asked[0].queryValue(QStringLiteral("vehicle_number")), std::optional<QString>("HC/2024 01"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), posts);
        if (completes) {
            QVERIFY(awaitTask(std::move(task)));
            QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
            QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        } else {
            QVERIFY(dialog->hasError());
            QVERIFY(dialog->errorMessage()->contains(QLatin1String("Could not check whether the claim was already saved")));
            QVERIFY(dialog->submission()->mayHoldClaim());
            QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
            QVERIFY(!awaitTask(std::move(task)));
        }
    }

    // A line that breaks off after the post went out, or an answer cut short,
    // leaves its outcome open; a refused connection sent nothing, so Retry
    // posts again unasked.
    void postOutcomeByTheLine_data()
    {
        // An empty answer makes the fault server break the line after the request arrives.
        // "refused" selects the refusing port instead. The cut-short rows declare a
        // `Content-Length` larger than the body they send.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("the line broke after the request") << QByteArray() << true;
        QTest::newRow("a 2xx cut short") << FaultServer::rawAnswer("HTTP/1.1 201 Created", {"Content-Length: 40"},
                                                                    R"({"success":tr)")
                                          << true;
        QTest::newRow("a 504 cut short") << FaultServer::rawAnswer("HTTP/1.1 504 Gateway Timeout",
                                                                    {"Content-Length: 400"}, "<html>")
                                          << true;
        QTest::newRow("a refused connection") << QByteArray("refused") << false;
    }
    // The first post goes to the faulty endpoint. The base URL is then restored, and Retry's
    // behaviour shows whether the outcome was counted as open.
    void postOutcomeByTheLine()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, unknown);
        FaultServer server;
        server.answerWith(answer);
        const QString faulty = answer == "refused"
            ? m_refusing.baseUrl()
            : server.baseUrl();
        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + faulty));
        AuthService::resetBaseUrl();
        answerEverything();
        // The backend's check answers true, so an open outcome ends with no post to the fake
        // backend. A refused connection reposts without asking.
        m_backend->onJson(QStringLiteral("GET"), kClaimCheck, 200, "true");
        // `healthClaim()` has no files, so a completed retry ends after the assignment.
        auto *job = new ClaimSubmission(healthClaim(), UploadProgressDialog::line(), m_host.get());
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QCOMPARE(job->state().postOutcomeUnknown, unknown);
        QCOMPARE(job->mayHoldClaim(), unknown);
        QCOMPARE(dialog->errorMessage()->endsWith(QString::fromLatin1(ClaimSubmission::kUnknownPostNote)), unknown);

        Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + m_backend->baseUrl()));
        AuthService::resetBaseUrl();
        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kClaimCheck).size(), unknown ? 1 : 0);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(),
                 unknown ? 0 : 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
    }

    // A save whose form was left stays findable while its post's or its
    // upload's outcome is unknown, by its line and by its claim number as the
    // backend compares numbers; one refused for certain goes.
    void leftSaveOfUnknownOutcomeIsKept_data()
    {
        // `kept` says whether the released job must stay findable through `left`. A gateway's 504
        // leaves the outcome open and keeps it, while a 500 refusal settles it as not saved and
        // lets it go.
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the post: a gateway's 504") << 504 << 200 << true;
        QTest::newRow("the post: a refusal") << 500 << 200 << false;
        QTest::newRow("the upload: a gateway's 504") << 201 << 504 << true;
        QTest::newRow("the upload: a refusal") << 201 << 500 << false;
    }
    // The job is created by `RunningSubmissions`, run to failure, closed and released. `left` is
    // then queried by line and claim number, and the `QPointer` shows whether the job was deleted.
    void leftSaveOfUnknownOutcomeIsKept()
    {
        QFETCH(int, postStatus);
        QFETCH(int, uploadStatus);
        QFETCH(bool, kept);
        answerEverything();
        FakeBackend::Response post = FakeBackend::Response::json(postStatus, "<html>Gateway</html>");
        post.contentType = "text/html";
        // A success status gets a readable JSON answer instead of the HTML page, so only the
        // upload is in doubt.
        if (postStatus < 300)
            post = FakeBackend::Response::json(postStatus, R"({"id":"x"})");
        m_backend->queue(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health"), post);
        m_backend->on(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(uploadStatus, "<html>Gateway</html>"));
        RunningSubmissions all;
        ClaimSubmission *job = all.create(healthClaim({attachment(QStringLiteral("m.pdf"), "M")}),
                                          UploadProgressDialog::line());
        QPointer<ClaimSubmission> watched(job);
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));

        // Releases the job as the form leaves it. Whether it is kept or deleted follows from its
        // state.
        all.release(job, {});
        // The backend takes " hc/2024 01 " for "HC/2024 01"; a motor form's
        // number is never a health claim's.
        const QString line = QStringLiteral("health_claims");
        QCOMPARE(all.left(line, QStringLiteral(" hc/2024 01 ")) == job, kept);
        QCOMPARE(all.left(QStringLiteral("motor_claims"), QStringLiteral("HC/2024 01")), nullptr);
        QCOMPARE(all.left(line, QStringLiteral("HC/2024 1")), nullptr);
        // A job that goes is deleted later, not at once, so the `QPointer` is read only after a
        // short wait.
        QTest::qWait(20); // a job that goes is deleted later
        QCOMPARE(!watched.isNull(), kept);
        if (!kept)
            return;
        // Settled elsewhere as never saved, it goes.
        if (postStatus >= 300) {
            // Settling the post as never saved and then dropping the job removes it from `left`
            // and deletes it.
            job->settlePostAs(false);
            all.drop(job);
            QCOMPARE(all.left(line, QStringLiteral("HC/2024 01")), nullptr);
            QTRY_VERIFY(watched.isNull());
        }
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
    }

    // An upload that may have gone through is never sent again unasked: Retry
    // asks the claim's file list and compares it with the list asked just
    // before that upload. Only a list that gained the whole batch counts it
    // as received; where the lists cannot tell (part of it, two files of one
    // name and one new file) the batch goes again and the dialog says a
    // second copy may result.
    void unknownUploadCountsFilesByTheList_data()
    {
        // `after` is the file list the backend returns once the batch has gone. `sentAgain` is the
        // number of files the retry uploads, and `secondCopy` says whether the open-outcome batch
        // may now exist twice.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("sameName");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("sentAgain");
        QTest::addColumn<bool>("secondCopy");
        QTest::newRow("200 with a web page, the whole batch arrived")
            << 200 << false << false << QStringList{"older.pdf", "a.pdf", "b.pdf"} << 0 << false;
        QTest::newRow("a gateway's 504, nothing arrived") << 504 << false << false << QStringList{"older.pdf"} << 2 << false;
        QTest::newRow("120 s of silence, part of it arrived")
            << 0 << true << false << QStringList{"older.pdf", "a.pdf"} << 2 << true;
        QTest::newRow("two of one name, one new file")
            << 200 << false << true << QStringList{"older.pdf", "a.pdf"} << 2 << true;
        QTest::newRow("two of one name, both arrived")
            << 200 << false << true << QStringList{"older.pdf", "a.pdf", "a (1).pdf"} << 0 << false;
    }
    // The first upload is made to end open, and Retry then compares the lists. The first list
    // answer, queued, holds only `older.pdf` and is the list taken before the upload. Every later
    // list answer is `after`.
    void unknownUploadCountsFilesByTheList()
    {
        QFETCH(int, status);
        QFETCH(bool, silent);
        QFETCH(bool, sameName);
        QFETCH(QStringList, after);
        QFETCH(int, sentAgain);
        QFETCH(bool, secondCopy);
        // With this scale, a silent upload hits its 0.6 s deadline. The 10 s wait below leaves
        // room for it.
        if (silent)
            Clock::setIntervalScaleForTesting(0.005); // 120 s -> 0.6 s
        answerEverything();
        FakeBackend::Response first = FakeBackend::Response::json(status, "<html><body>Proxy</body></html>");
        first.contentType = "text/html";
        if (silent)
            first = FakeBackend::Response::silence();
        m_backend->queue(QStringLiteral("POST"), kUpload, first);
        m_backend->queue(QStringLiteral("GET"), kFileList, FakeBackend::Response::json(200, fileList({"older.pdf"})));
        m_backend->on(QStringLiteral("GET"), kFileList, FakeBackend::Response::json(200, fileList(after)));
        // With `sameName` the second file sits in a subfolder under the same base name, so both
        // parts are named "a.pdf".
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("second")));
        const QStringList files{attachment(QStringLiteral("a.pdf"), "A"),
                                attachment(sameName ? QStringLiteral("second/a.pdf") : QStringLiteral("b.pdf"), "B")};
        auto *job = new ClaimSubmission(healthClaim(files), UploadProgressDialog::line(), m_host.get());
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), 10000);
        QVERIFY2(dialog->errorMessage()->endsWith(kUnknownUpload), qPrintable(*dialog->errorMessage()));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kFileList).size(), 1);

        // Restores the scale `init` set before Retry, so the retried upload runs with the 6 s
        // deadline.
        Clock::setIntervalScaleForTesting(0.05);
        Trace seen;
        trace(dialog, &seen);
        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        const auto asked = m_backend->requestsTo(QStringLiteral("GET"), kFileList);
        QCOMPARE(asked.size(), 2);
        // The settling list is asked for by claim number, company and case type, taken from the
        // claim arguments.
        QCOMPARE(asked[1].queryValue(QStringLiteral("claim_number")), std::optional<QString>("HC/2024 01"));
        QCOMPARE(asked[1].queryValue(QStringLiteral("company_name")), std::optional<QString>("New India GIC"));
        QCOMPARE(asked[1].queryValue(QStringLiteral("case_type")), std::optional<QString>("Reimbursement"));
        const auto uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), sentAgain > 0 ? 2 : 1);
        if (sentAgain > 0) {
            // The shared name's field, then the files.
            QCOMPARE(uploads[1].parts.size(), sentAgain + 1);
            QCOMPARE(uploads[1].parts[2].content, QByteArray("B"));
        }
        QCOMPARE(job->state().mayHoldSecondCopy, secondCopy);
        QCOMPARE(seen.statuses.last().contains(QString::fromLatin1(FileUploadService::kSecondCopyNote)), secondCopy);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
        QVERIFY(job->remainingFiles().isEmpty());
    }

    // When the list cannot be had nothing is sent, and the dialog says so.
    void unknownUploadWithoutTheListSendsNothing()
    {
        // The first upload gets an unreadable 200, so its outcome is open. Every file-list query
        // fails, so Retry cannot settle it.
        answerEverything();
        FakeBackend::Response page = FakeBackend::Response::json(200, "<html></html>");
        page.contentType = "text/html";
        m_backend->queue(QStringLiteral("POST"), kUpload, page);
        m_backend->onJson(QStringLiteral("GET"), kFileList, 500, R"({"detail":"index down"})");
        auto task = UploadProgressDialog::show(m_host.get(), healthClaim({attachment(QStringLiteral("c.pdf"), "C")}));
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QTRY_VERIFY(dialog->hasError());
        QTest::mouseClick(button(dialog, QStringLiteral("Retry")), Qt::LeftButton);
        // The list before the upload, then the one that would settle it.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("GET"), kFileList).size(), 2);
        QTRY_VERIFY(dialog->hasError());
        const QString text = *dialog->errorMessage();
        QVERIFY2(text.startsWith(QStringLiteral("Exception: Failed to upload files: Could not check which "
                                                "files were already received, so none were sent again: ")),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("index down")));
        QVERIFY(text.endsWith(kUnknownUpload));
        // Still one upload: nothing is sent while the list cannot be had.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        QTest::mouseClick(button(dialog, QStringLiteral("Close")), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
    }

    // Files picked after the others went up (or after the run went through)
    // are sent by the next run; the ones sent are not sent again.
    void filesPickedLaterGoWithTheNextRun()
    {
        // The first run completes with one file. `setAttachments` then adds a second file, which
        // reopens the job.
        answerEverything();
        const QString first = attachment(QStringLiteral("first.pdf"), "1");
        auto *job = new ClaimSubmission(healthClaim({first}), UploadProgressDialog::line(), m_host.get());
        QVERIFY(awaitTask(ClaimSubmissionDialog::show(m_host.get(), job)));
        QVERIFY(job->isCompleted());

        job->setAttachments({first, attachment(QStringLiteral("later.pdf"), "2")});
        // Adding a file that was not yet sent makes the job incomplete again.
        QVERIFY(!job->isCompleted());
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        ClaimSubmissionDialog *dialog = openDialog(m_host.get());
        QCOMPARE(labelText(dialog, "titleLabel"), QStringLiteral("Uploading Claim"));
        QVERIFY(awaitTask(std::move(task)));
        const auto uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), 2);
        // The second upload carries the field part and only the new file, so the file already sent
        // is not sent again.
        QCOMPARE(uploads[1].parts.size(), 2);
        QCOMPARE(uploads[1].parts[1].fileName, QStringLiteral("later.pdf"));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/upload-form-health")).size(), 1);
        QCOMPARE(m_backend->requestsTo(QStringLiteral("PUT"), kAssign).size(), 1);
    }

    // Cancel closes the dialog while the post is out; the submission goes on,
    // and the late answer is recorded: nothing is posted twice.
    void cancelLeavesTheSubmissionRunning_data()
    {
        // Runs once for each dialog line, health and TPP.
        QTest::addColumn<bool>("tpp");
        QTest::newRow("health") << false;
        QTest::newRow("tpp") << true;
    }

    // The post is held back 800 ms, so Cancel is clicked while it is out. The task ends false, and
    // the dialog is deleted.
    void cancelLeavesTheSubmissionRunning()
    {
        QFETCH(bool, tpp);
        answerEverything();
        FakeBackend::Response late = FakeBackend::Response::json(201, R"({"id":"x"})");
        late.delay = std::chrono::milliseconds(800);
        for (const char *path : {"/api/upload-form-health", "/api/upload-form-mact"})
            m_backend->on(QStringLiteral("POST"), QLatin1String(path), late);
        auto *job = new ClaimSubmission(tpp ? tppClaim() : healthClaim(),
                                        tpp ? TPPUploadProgressDialog::line() : UploadProgressDialog::line(), m_host.get());
        auto task = ClaimSubmissionDialog::show(m_host.get(), job);
        QPointer<ClaimSubmissionDialog> dialog = openDialog(m_host.get());
        QVERIFY(m_backend->waitForRequests(1));
        QPushButton *cancel = button(dialog, QStringLiteral("Cancel"));
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), false);
        QTRY_VERIFY(!dialog);
        QCOMPARE(m_host->openDialogCount(), 0);
        // Closing the dialog does not stop the job. The late 201 is recorded as the claim being
        // posted.
        QVERIFY(job->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(job->isCompleted(), 5000);
        QVERIFY(job->state().claimPosted);
        QVERIFY(awaitTask(ClaimSubmissionDialog::show(m_host.get(), job)));
        // Reopening the completed job adds no requests. TPP has no investigators, so its run is
        // the post alone, while health adds its single assignment.
        QCOMPARE(m_backend->requestCount(), tpp ? 1 : 2);
    }
};

// Creates the application object the widgets need and runs each private slot as a test. Data
// functions feed their rows, and `init`/`cleanup` run around every test function.
QTEST_MAIN(TestUploadProgressDialog)
#include "tst_upload_progress_dialog.moc"
