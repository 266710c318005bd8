/*
 * Drives the upload dialog with real clicks and keys on a shown OverlayHost. A scripted
 * FakeBackend answers the upload and file-list paths, and a ScriptedPicker supplies each Choose
 * Files result. init builds a fresh backend, session, picker and host before every test, and
 * cleanup closes previews, tears the host down and clears the picker, so no state carries from one
 * test to the next. Each test opens the dialog through open and keeps its coroutine task. The
 * tests check that the task yields true after a successful upload and false after a cancel, and
 * they end by awaiting it.
 */
#include "presentation/theme/app_theme.h"
#include "data/services/auth_service.h"
#include "data/services/file_upload_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/file_picker.h"
#include "platform/preferences.h"
#include "presentation/preview/movable_preview_manager.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/pdf_viewer_controller.h"
#include "presentation/widgets/submission/upload_files_dialog.h"
#include "platform/http_sender.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/sample_pdf.h"
#include "support/overlay_teardown.h"
#include "support/scripted_file_picker.h"
#include "support/test_session.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <memory>

// Qt 6.4's QPdfView leaks two small objects per view that no caller can free:
// the scroll gesture recognizer it grabs and its render thread's QThread
// object (the thread itself stops). Leak checking ignores those two only.
extern "C" const char *__lsan_default_suppressions()
{
    // Each line names a stack frame whose leaks LeakSanitizer ignores; the sanitizer finds this
    // function by its C-linkage name.
    return "leak:QScroller::grabGesture\n"
           "leak:QPdfPageRenderer::setRenderMode\n";
}

namespace {
// Installed as the session token in init and expected back as "Bearer " plus this value in the
// upload's Authorization header.
const QString kToken = QStringLiteral("tok-files-55d0");
// Route the FakeBackend answers for uploads; requestsTo filters recorded requests by method and
// this path.
const QString kUpload = QStringLiteral("/api/upload-case-files");
// Route for the claim's file list, which the dialog asks for before each upload.
const QString kList = QStringLiteral("/api/get-uploaded-files-list");

// A file list answer naming `names`, in order.
QByteArray listOf(const QStringList &names)
{
    // Example: listOf({"a.pdf"}) gives
    // {"success":true,"files":[{"file_name":"a.pdf","file_path":"/f/1"}]}, and an empty list gives
    // "files":[]. Names are pasted in unescaped, so they must hold no quote or backslash.
    QByteArrayList files;
    for (const QString &name : names)
        files << R"({"file_name":")" + name.toUtf8() + R"(","file_path":"/f/1"})";
    return R"({"success":true,"files":[)" + files.join(',') + "]}";
}

// Matching on the accessible name as well as the text finds buttons whose text is cleared, such as
// Upload All Files while an upload runs. Returns the first visible match in findChildren order, or
// null when none matches.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(root))
            return b;
    }
    return nullptr;
}

// Null when the cell holds no widget or one that is not a QToolButton. The tests use column 1 for
// Preview File and column 2 for remove.
QToolButton *rowButton(QTableWidget *table, int row, int column)
{
    return qobject_cast<QToolButton *>(table->cellWidget(row, column));
}

} // namespace

class TestUploadFilesDialog : public QObject {
    Q_OBJECT

private:
    // Holds every file the tests create and prefs.ini. It lives for the whole test case and is
    // removed with the test object.
    QTemporaryDir m_dir;
    // Rebuilt in init and dropped in cleanup, so recorded requests and scripted answers never leak
    // between tests.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<OverlayHost> m_host;
    std::shared_ptr<ScriptedPicker> m_picker;

    // Returns the path even when the file could not be opened, so a failed write only shows later
    // when the dialog reads the file.
    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        return path;
    }

    // Opens the dialog; the task ends when it closes.
    QCoro::Task<bool> open(UploadFilesDialog *&dialog)
    {
        // The dialog must exist by the time show returns its task, because findChild right after
        // it is how the tests reach the dialog. "CL 9/1" comes back as the claim_number query
        // value of the upload.
        auto task = UploadFilesDialog::show(m_host.get(), QStringLiteral("CL 9/1"), QStringLiteral("Zuno GIC"),
                                            QStringLiteral("OD"));
        // Takes the first UploadFilesDialog under the host, which assumes only one is open.
        dialog = m_host->findChild<UploadFilesDialog *>();
        return task;
    }

    void pick(UploadFilesDialog *dialog, QStringList paths)
    {
        // The answer is queued before the click so the picker holds it when the dialog asks. An
        // empty list acts as a cancelled pick.
        m_picker->picks.push_back(std::move(paths));
        QTest::mouseClick(button(dialog, QStringLiteral("Choose Files")), Qt::LeftButton);
    }

    static QTableWidget *table(UploadFilesDialog *dialog)
    {
        // Looked up by object name, so renaming the table in the dialog breaks every test that
        // uses this.
        return dialog->findChild<QTableWidget *>(QStringLiteral("selectedFiles"));
    }

    // The question asked before picked files or a typed name go; null when none is open.
    ActionDialogPanel *question() const
    {
        // Needs both the title and visibility, so a hidden panel left from an earlier question
        // does not count as open.
        for (ActionDialogPanel *panel : m_host->findChildren<ActionDialogPanel *>()) {
            if (panel->windowTitle() == QStringLiteral("Discard files?") && panel->isVisible())
                return panel;
        }
        return nullptr;
    }

    // Only valid while a question is open; question() is null otherwise.
    void answer(const QString &choice) { QTest::mouseClick(button(question(), choice), Qt::LeftButton); }

    // Cancel, with "Discard" where the dialog asks.
    void cancel(UploadFilesDialog *dialog)
    {
        QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        // With nothing picked the dialog closes without asking, so the Discard answer is given
        // only when a question appeared.
        if (question())
            answer(QStringLiteral("Discard"));
    }

    static QString shownText(UploadFilesDialog *dialog, const char *name)
    {
        QLabel *label = dialog->findChild<QLabel *>(QLatin1String(name));
        // Returns an empty string for a hidden label, so stale text on a hidden error label reads
        // as no error.
        return label->isVisibleTo(dialog) ? label->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Redirects QStandardPaths to test locations so the run never touches the user's real
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Preferences are written inside the temporary directory and vanish with it.
        Preferences::setInstance(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
        AppTheme::lightTheme().apply(*qApp);
    }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // Points the app's requests at this backend instance; it runs before the session is set so
        // the token belongs to the fresh backend.
        test_session::pointAt(*m_backend);
        Auth user;
        user.username = QStringLiteral("nisha");
        AuthService::instance().setSessionForTesting(user, kToken);
        m_picker = std::make_shared<ScriptedPicker>();
        // The dialog asks this picker for files instead of showing a native dialog.
        FilePicker::setInstance(m_picker);
        m_host = std::make_unique<OverlayHost>();
        // The host is sized and shown because tests check visibility with isVisibleTo and hit-test
        // with childAt.
        m_host->setContent(new QWidget);
        m_host->resize(1200, 900);
        m_host->show();
    }

    void cleanup()
    {
        // Preview windows outlive the dialog (see the end of pdfPreviewStaysUsableAboveTheDialog),
        // so they are closed here before the host goes.
        for (const QString &key : MovablePreviewManager::openKeys())
            MovablePreviewManager::closeWindow(key);
        tearDownOverlayHost(m_host);
        // The backend goes after the host so nothing still shown can send to a destroyed backend.
        m_backend.reset();
        FilePicker::setInstance({});
    }

    void pickListRemoveAndKeepTheName()
    {
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        QVERIFY(dialog);
        QCOMPARE(shownText(dialog, "errorMessage"), QString());
        QVERIFY(dialog->findChild<QLabel *>()->parentWidget());
        QTableWidget *list = table(dialog);
        // The file table stays hidden until something is picked.
        QVERIFY(!list->isVisibleTo(dialog));

        const QString report = file(QStringLiteral("report.pdf"), "pdf");
        const QString photo = file(QStringLiteral("photo.png"), "png");
        pick(dialog, {report, photo});
        // QTRY because the picked files may reach the dialog after the click returns.
        QTRY_COMPARE(dialog->selectedFiles().size(), 2);
        QVERIFY(m_picker->multipleAsked);
        // An empty extension list means the dialog asks for no type filter.
        QCOMPARE(m_picker->extensionsAsked.last(), QStringList());
        // Picking again lists the same file again; a cancelled pick changes nothing.
        pick(dialog, {report});
        QTRY_COMPARE(dialog->selectedFiles().size(), 3);
        pick(dialog, {});
        // The short wait gives an asynchronous empty pick time to be handled before the count is
        // checked to be still three.
        QTest::qWait(20);
        QCOMPARE(dialog->selectedFiles().size(), 3);
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("report.pdf"));
        // Rows keep pick order: report, photo, report, so the repeated file is not merged.
        QCOMPARE(list->item(2, 0)->text(), QStringLiteral("report.pdf"));
        QVERIFY(list->isVisibleTo(dialog));
        QCOMPARE(rowButton(list, 0, 1)->toolTip(), QStringLiteral("Preview File"));

        QLineEdit *name = dialog->findChild<QLineEdit *>();
        // Attached_Files is the default base name; the upload tests rely on it as the name of
        // resent parts.
        QCOMPARE(name->text(), QStringLiteral("Attached_Files"));
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Survey"));
        QCOMPARE(dialog->baseFileName(), QStringLiteral("Survey"));

        // Removing row 1 (photo) leaves two report rows, so row 1 now shows the second report.
        QTest::mouseClick(rowButton(list, 1, 2), Qt::LeftButton);
        QTRY_COMPARE(dialog->selectedFiles().size(), 2);
        QCOMPARE(list->item(1, 0)->text(), QStringLiteral("report.pdf"));
        // Removing row 0 twice works because the second report moves up into row 0 after the first
        // removal.
        QTest::mouseClick(rowButton(list, 0, 2), Qt::LeftButton);
        QTest::mouseClick(rowButton(list, 0, 2), Qt::LeftButton);
        QTRY_VERIFY(dialog->selectedFiles().isEmpty());
        QVERIFY(!list->isVisibleTo(dialog));
        // The name field hides along with the empty table, yet its text is kept (checked after the
        // next pick).
        QVERIFY(!name->isVisibleTo(dialog));
        bool noFiles = false;
        // The empty-state label is found by its text and visibility rather than by object name.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            noFiles = noFiles || (label->text() == QStringLiteral("No files selected.") && label->isVisibleTo(dialog));
        QVERIFY(noFiles);
        // The typed name stays for the next picks.
        pick(dialog, {photo});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QCOMPARE(name->text(), QStringLiteral("Survey"));

        // Cancel asks before the picked file and the typed name go.
        QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        // Cancel must ask before anything goes because a file is picked; the question is checked
        // right away, without waiting.
        QVERIFY(question());
        answer(QStringLiteral("Keep Editing"));
        // A count of 1 means only the upload dialog is open and the question has gone.
        QTRY_COMPARE(m_host->openDialogCount(), 1);
        QCOMPARE(dialog->selectedFiles().size(), 1);
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
        // Picking, renaming and removing never reach the server.
        QCOMPARE(m_backend->requestCount(), 0);
    }

    void pdfPreviewStaysUsableAboveTheDialog()
    {
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        // samplePdf gives real PDF bytes, so the viewer can load it; the upper-case extension
        // still opens the PDF preview.
        pick(dialog, {file(QStringLiteral("Report.PDF"), samplePdf())});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QTest::mouseClick(rowButton(table(dialog), 0, 1), Qt::LeftButton);
        // Preview windows are keyed by "pdf_" plus the file name.
        QTRY_VERIFY(MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
        MovablePreviewOverlay *window = MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF"));
        QTRY_VERIFY(window->pdfController()->isReady());
        // The PDF window does not count as a host dialog, unlike the image and file-info previews.
        QCOMPARE(m_host->openDialogCount(), 1);

        // The window lies over the dialog and answers the pointer there.
        QToolButton *zoomIn = nullptr;
        for (QToolButton *b : window->findChildren<QToolButton *>())
            zoomIn = b->toolTip() == QStringLiteral("Zoom In") ? b : zoomIn;
        QVERIFY(zoomIn);
        // Hit-testing the host at the button's centre proves the preview lies above the dialog at
        // that point.
        const QPoint centre = zoomIn->mapTo(m_host.get(), zoomIn->rect().center());
        QCOMPARE(m_host->childAt(centre), zoomIn);
        QTest::mouseClick(zoomIn, Qt::LeftButton);
        // One Zoom In click makes the zoom read 110%.
        QTRY_COMPARE(window->zoomText(), QStringLiteral("110%"));
        // And the dialog below is still there to be used.
        QCOMPARE(m_host->openDialogCount(), 1);
        QVERIFY(button(dialog, QStringLiteral("Upload All Files"))->isEnabled());

        // Esc closes what is in front: the preview; the picked file stays.
        QLineEdit *name = dialog->findChild<QLineEdit *>();
        // Esc sent to the dialog's own name field still closes the preview first.
        QTest::keyClick(name, Qt::Key_Escape);
        QTRY_VERIFY(!MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
        QCOMPARE(m_host->openDialogCount(), 1);
        QCOMPARE(dialog->selectedFiles().size(), 1);
        // A click beside the dialog drops nothing.
        QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::qWait(20);
        QCOMPARE(m_host->openDialogCount(), 1);
        QVERIFY(!question());
        // The next Esc asks before the picked file goes.
        QTest::keyClick(name, Qt::Key_Escape);
        // With no preview in front, Esc behaves like Cancel and asks first because a file is
        // picked.
        QVERIFY(question());
        answer(QStringLiteral("Keep Editing"));
        QTRY_COMPARE(m_host->openDialogCount(), 1);
        QCOMPARE(dialog->selectedFiles().size(), 1);

        // With the keyboard in the preview, Esc closes the preview too.
        QTest::mouseClick(rowButton(table(dialog), 0, 1), Qt::LeftButton);
        QTRY_VERIFY(MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
        window = MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF"));
        QTRY_VERIFY(window->pdfView());
        // Focus is moved into the PDF view so Esc arrives there rather than at the dialog.
        window->pdfView()->setFocus();
        QTRY_VERIFY(window->pdfView()->hasFocus());
        QTest::keyClick(window->pdfView(), Qt::Key_Escape);
        QTRY_VERIFY(!MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
        QCOMPARE(m_host->openDialogCount(), 1);
        QVERIFY(!question());

        // A preview stays when the dialog is left.
        QTest::mouseClick(rowButton(table(dialog), 0, 1), Qt::LeftButton);
        QTRY_VERIFY(MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
        // Leaving the dialog does not close the preview; cleanup closes it.
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
        QVERIFY(MovablePreviewManager::window(QStringLiteral("pdf_Report.PDF")));
    }

    void otherPreviewsOpenTheirOwnPanel()
    {
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        // A 40×30 image whose preview must show the same pixel size.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString png = m_dir.filePath(QStringLiteral("dent.png"));
        QVERIFY(image.save(png));
        // 2048 + 512 = 2560 bytes, which at 1024 bytes per KB is shown as "2.50 KB".
        const QString plain = file(QStringLiteral("NOTES"), QByteArray(2048 + 512, 'n'));
        pick(dialog, {png, plain});
        QTRY_COMPARE(dialog->selectedFiles().size(), 2);

        QTest::mouseClick(rowButton(table(dialog), 0, 1), Qt::LeftButton);
        // Unlike the PDF window, an image preview opens as a second host dialog.
        QTRY_COMPARE(m_host->openDialogCount(), 2);
        QLabel *picture = m_host->findChild<QLabel *>(QStringLiteral("previewImage"));
        QVERIFY(picture && !picture->pixmap().isNull());
        QCOMPARE(picture->pixmap().size(), QSize(40, 30));
        QTest::mouseClick(button(picture->parentWidget(), QStringLiteral("Close")), Qt::LeftButton);
        QTRY_COMPARE(m_host->openDialogCount(), 1);

        QTest::mouseClick(rowButton(table(dialog), 1, 1), Qt::LeftButton);
        QTRY_COMPARE(m_host->openDialogCount(), 2);
        QLabel *type = m_host->findChild<QLabel *>(QStringLiteral("fileType"));
        QVERIFY(type);
        // NOTES has no extension, so the type text after the label is empty.
        QCOMPARE(type->text(), QStringLiteral("File Type: "));
        QCOMPARE(m_host->findChild<QLabel *>(QStringLiteral("fileSize"))->text(), QStringLiteral("File Size: 2.50 KB"));
        // The Close button sits two levels above the type label, in the info panel.
        QTest::mouseClick(button(type->parentWidget()->parentWidget(), QStringLiteral("Close")), Qt::LeftButton);
        QTRY_COMPARE(m_host->openDialogCount(), 1);
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
    }

    void blankNameSendsNothing()
    {
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        pick(dialog, {file(QStringLiteral("a.pdf"), "a")});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QLineEdit *name = dialog->findChild<QLineEdit *>();
        // Spaces only count as an empty name once trimmed.
        name->setText(QStringLiteral("   "));
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        QTRY_COMPARE(shownText(dialog, "errorMessage"), QStringLiteral("File name cannot be empty."));
        // The wait gives a wrongly sent request time to be recorded before the count is checked to
        // be zero.
        QTest::qWait(50);
        QCOMPARE(m_backend->requestCount(), 0);
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
    }

    void oneSharedNameWithEachFilesExtension()
    {
        // Registered before the dialog opens, so the first upload already gets this answer.
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"success":true,"message":"3 files stored"})");
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        pick(dialog, {file(QStringLiteral("one.pdf"), "1"), file(QStringLiteral("two.pdf"), "2"),
                      file(QStringLiteral("three.PNG"), "3"), file(QStringLiteral("README"), "4"),
                      file(QStringLiteral(".hidden"), "5")});
        QTRY_COMPARE(dialog->selectedFiles().size(), 5);
        QLineEdit *name = dialog->findChild<QLineEdit *>();
        // Leading and trailing spaces are trimmed: the sent name is "Claim 12".
        name->setText(QStringLiteral("  Claim 12 "));
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        // A successful upload ends the task with true and closes the dialog.
        QVERIFY(awaitTask(std::move(task)));

        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), 1);
        // queryValue yields std::optional, so a missing parameter fails the comparison instead of
        // matching an empty string.
        QCOMPARE(uploads[0].queryValue(QStringLiteral("filename")), std::optional<QString>("Claim 12"));
        QCOMPARE(uploads[0].queryValue(QStringLiteral("claim_number")), std::optional<QString>("CL 9/1"));
        QCOMPARE(uploads[0].header(QStringLiteral("Authorization")), std::optional<QString>("Bearer " + kToken));
        QStringList names;
        for (const FakeBackend::Part &part : uploads[0].parts)
            names << part.fileName;
        // All five files go in one request, each named with the shared base plus its own
        // extension, case kept. README and .hidden get none, by the extensionOf rules.
        QCOMPARE(names, QStringList({"Claim 12.pdf", "Claim 12.pdf", "Claim 12.PNG", "Claim 12", "Claim 12"}));
        // Part 2 carries three.PNG's bytes, showing parts keep pick order.
        QCOMPARE(uploads[0].parts[2].content, QByteArray("3"));
    }

    void replyMatrix_data()
    {
        // Each row gives the reply's status and body, whether the dialog closes, and the expected
        // error text.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("error");
        QTest::newRow("success true") << 200 << QByteArray(R"({"success":true,"message":"ok"})") << true << QString();
        // A JSON object without a success field counts as success.
        QTest::newRow("object without success") << 200 << QByteArray(R"({"message":"queued"})") << true << QString();
        // Replies whose outcome is unknown (non-JSON or a gateway status) add the note on a new
        // line. A 500 with a body or success false is a plain refusal and gets no note.
        const QString unknown = QLatin1Char('\n') + QString::fromLatin1(UploadFilesDialog::kUnknownUploadNote);
        QTest::newRow("plain text") << 200 << QByteArray("Files SAVED") << false
                                    << QStringLiteral("⚠️ Upload failed: The server answered unexpectedly (HTTP 200, not JSON)")
                + unknown;
        QTest::newRow("gateway time-out") << 504 << QByteArray("<html>Gateway Timeout</html>") << false
                                          << QStringLiteral("❌ Upload failed: 504 - The server answered with status 504")
                + unknown;
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false})") << false
                                       << QStringLiteral("⚠️ Upload failed: The server refused the request");
        QTest::newRow("server error") << 500 << QByteArray("disk full") << false
                                      << QStringLiteral("❌ Upload failed: 500 - disk full");
    }

    void replyMatrix()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, closes);
        QFETCH(QString, error);
        FakeBackend::Response reply = FakeBackend::Response::json(status, body);
        // The delay keeps the upload running long enough to check the dialog's busy state.
        reply.delay = std::chrono::milliseconds(150);
        m_backend->on(QStringLiteral("POST"), kUpload, reply);
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        QPointer<UploadFilesDialog> guard(dialog);
        pick(dialog, {file(QStringLiteral("x.pdf"), "x")});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);

        // While it runs nothing can start another upload or change the list.
        QTRY_VERIFY(dialog->isUploading());
        QVERIFY(!button(dialog, QStringLiteral("Upload All Files"))->isEnabled());
        // The Upload button's text is empty while uploading, so button() finds it by its
        // accessible name.
        QCOMPARE(button(dialog, QStringLiteral("Upload All Files"))->text(), QString());
        QVERIFY(button(dialog, QStringLiteral("Cancel"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("Choose Files"))->isEnabled());
        // The remove button of every row is disabled during the upload, so the list cannot change
        // under it.
        QVERIFY(!rowButton(table(dialog), 0, 2)->isEnabled());
        // Esc asks, as Cancel does; kept, the upload goes on.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(question());
        answer(QStringLiteral("Keep Editing"));
        QCOMPARE(m_host->openDialogCount(), 1);
        QVERIFY(dialog->isUploading());
        // QTRY allows the status text to appear after the question closes.
        QTRY_COMPARE(shownText(dialog, "statusMessage"), QStringLiteral("📤 Uploading 1 file(s)..."));

        if (closes) {
            // Rows that close end the task with true; nothing else is checked.
            QVERIFY(awaitTask(std::move(task)));
            return;
        }
        QTRY_VERIFY(!dialog->isUploading());
        QCOMPARE(shownText(dialog, "errorMessage"), error);
        // After a failure the status text stays beside the error.
        QCOMPARE(shownText(dialog, "statusMessage"), QStringLiteral("📤 Uploading 1 file(s)..."));
        QVERIFY(button(dialog, QStringLiteral("Upload All Files"))->isEnabled());
        // A failed upload keeps the picked file for another try.
        QCOMPARE(dialog->selectedFiles().size(), 1);
        QCOMPARE(m_host->openDialogCount(), 1);
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
    }

    // An upload whose answer never came whole may have been stored. The next
    // Upload counts a file as received only where the claim's list gained it
    // against the list asked just before that upload: on a claim that
    // already held "Attached_Files.pdf", that name proves nothing. Where the
    // lists cannot tell, the files go again and the dialog says a second copy
    // may result.
    void unknownUploadCountsFilesByTheList_data()
    {
        // The files picked for both uploads.
        QTest::addColumn<QStringList>("picked");
        // The lists asked before the first upload and before the second; an
        // empty list here: the list could not be had.
        QTest::addColumn<QByteArray>("before");
        // The list answer from the second request onward; empty makes it fail with 502.
        QTest::addColumn<QByteArray>("after");
        // How many parts the second upload carries; 0 means no second upload is sent.
        QTest::addColumn<int>("sentAgain");
        // Whether the second-copy note shows after the second upload succeeds.
        QTest::addColumn<bool>("secondCopy");
        const QByteArray held = listOf({"Attached_Files.pdf"});
        const QByteArray oneMore = listOf({"Attached_Files.pdf", "Attached_Files (1).pdf"});
        const QStringList onePdf{QStringLiteral("scan.pdf")};
        const QStringList twoPdfs{QStringLiteral("scan.pdf"), QStringLiteral("bill.pdf")};
        QTest::newRow("the name was held before, nothing arrived") << onePdf << held << held << 1 << false;
        // Before held one name and after gained "Attached_Files (1).pdf", so the one file counts
        // as received and nothing is sent again.
        QTest::newRow("it arrived under the next free name") << onePdf << held << oneMore << 0 << false;
        QTest::newRow("the list before was not had") << onePdf << QByteArray() << held << 1 << true;
        // Two files share the base name "Attached_Files.pdf" but the list gained only one entry,
        // so it cannot tell which arrived: both go again with the second-copy note.
        QTest::newRow("two of one name, one new file") << twoPdfs << held << oneMore << 2 << true;
        QTest::newRow("two of one name, both arrived")
            << twoPdfs << held << listOf({"Attached_Files.pdf", "Attached_Files (1).pdf", "Attached_Files (2).pdf"}) << 0
            << false;
        // Without the later list nothing is resent; the dialog stays open with an error.
        QTest::newRow("the list cannot be had afterwards") << onePdf << held << QByteArray() << 0 << false;
    }
    void unknownUploadCountsFilesByTheList()
    {
        QFETCH(QStringList, picked);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, sentAgain);
        QFETCH(bool, secondCopy);
        // Decides which branch the second upload takes.
        const bool listAfter = !after.isEmpty();
        // An empty body becomes a 502 HTML answer, the case of a list that could not be had.
        const auto list = [](const QByteArray &body) {
            return body.isEmpty() ? FakeBackend::Response::json(502, "<html>down</html>")
                                  : FakeBackend::Response::json(200, body);
        };
        // The queued answer serves the first list request and the on route every later one, as the
        // row expectations rely on.
        m_backend->queue(QStringLiteral("GET"), kList, list(before));
        m_backend->on(QStringLiteral("GET"), kList, list(after));
        // A proxy answers the first upload; the backend stored nothing of it
        // unless the list says so.
        FakeBackend::Response proxy = FakeBackend::Response::json(200, "<html><body>Proxy</body></html>");
        // An HTML reply with status 200 is what makes the first upload's outcome unknown rather
        // than refused.
        proxy.contentType = "text/html";
        m_backend->queue(QStringLiteral("POST"), kUpload, proxy);
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"success":true})");
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        QStringList paths;
        for (const QString &name : picked)
            paths << file(name, name.toUtf8());
        pick(dialog, paths);
        QTRY_COMPARE(dialog->selectedFiles().size(), picked.size());
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isUploading());
        // The unknown-outcome note ends the error after the proxy reply.
        QVERIFY(shownText(dialog, "errorMessage").endsWith(QString::fromLatin1(UploadFilesDialog::kUnknownUploadNote)));
        // Asked once, just before the upload.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kList).size(), 1);

        // The second Upload first asks for the list again, then compares it against the first.
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        const QString copyNote = QString::fromLatin1(FileUploadService::kSecondCopyNote);
        if (listAfter) {
            QVERIFY(awaitTask(std::move(task)));
            const MessageBarWidget *bar = m_host->currentMessageBar();
            // The note is checked on the host's message bar, since the dialog has closed by then.
            QCOMPARE(bar && bar->isVisible() && bar->text() == copyNote, secondCopy);
        } else {
            QTRY_VERIFY(!dialog->isUploading());
            // The failure text is passed to QVERIFY2 so a mismatch prints what was shown.
            QVERIFY2(shownText(dialog, "errorMessage")
                         .startsWith(QStringLiteral("Could not check which files were already received, so none were sent again: ")),
                     qPrintable(shownText(dialog, "errorMessage")));
            QCOMPARE(dialog->selectedFiles().size(), picked.size());
        }
        // One list request before each upload, including the second upload that is never sent.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kList).size(), 2);
        const QList<FakeBackend::Request> uploads = m_backend->requestsTo(QStringLiteral("POST"), kUpload);
        QCOMPARE(uploads.size(), sentAgain > 0 ? 2 : 1);
        if (sentAgain > 0) {
            QCOMPARE(uploads.last().parts.size(), sentAgain);
            for (const FakeBackend::Part &part : uploads.last().parts)
                QCOMPARE(part.fileName, QStringLiteral("Attached_Files.pdf"));
            // The first resent part carries the first picked file's bytes, so resends keep pick
            // order.
            QCOMPARE(uploads.last().parts.first().content, picked.first().toUtf8());
        }
        if (!listAfter) {
            cancel(dialog);
            QCOMPARE(awaitTask(std::move(task)), false);
        }
    }

    // A refused upload held nothing: the next goes unasked but for the list
    // before it.
    void refusedUploadGoesAgainUnsettled()
    {
        // Only the first upload gets the 500; later ones get the success reply.
        m_backend->queue(QStringLiteral("POST"), kUpload, FakeBackend::Response::json(500, "disk full"));
        m_backend->onJson(QStringLiteral("POST"), kUpload, 200, R"({"success":true})");
        m_backend->onJson(QStringLiteral("GET"), kList, 200, listOf({"Attached_Files.pdf"}));
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        pick(dialog, {file(QStringLiteral("scan.pdf"), "1")});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isUploading());
        QCOMPARE(shownText(dialog, "errorMessage"), QStringLiteral("❌ Upload failed: 500 - disk full"));
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        QVERIFY(awaitTask(std::move(task)));
        QCOMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 2);
        // The list is still asked before each upload even though nothing after the refusal needed
        // comparing.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("GET"), kList).size(), 2);
        // The last request is the upload, so the list request came before it.
        QCOMPARE(m_backend->requests().last().path, kUpload);
    }

    // A server that never answers cannot hold the dialog: Cancel closes it at
    // once and the upload's late result is dropped.
    void cancelWhileTheServerIsSilent()
    {
        Clock::setIntervalScaleForTesting(0.05); // 60 s of silence wait 3 s
        m_backend->on(QStringLiteral("POST"), kUpload, FakeBackend::Response::silence());
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        QPointer<UploadFilesDialog> guard(dialog);
        pick(dialog, {file(QStringLiteral("x.pdf"), "x")});
        QTRY_COMPARE(dialog->selectedFiles().size(), 1);
        QTest::mouseClick(button(dialog, QStringLiteral("Upload All Files")), Qt::LeftButton);
        // Waiting until the backend has recorded the request makes sure the upload is really in
        // flight before Cancel.
        QTRY_COMPARE(m_backend->requestsTo(QStringLiteral("POST"), kUpload).size(), 1);
        QVERIFY(dialog->isUploading());
        cancel(dialog);
        QCOMPARE(awaitTask(std::move(task)), false);
        // The guard becomes null once the dialog object is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!guard, kWaitBoundMs);
        QCOMPARE(m_host->openDialogCount(), 0);
        // The deadline ends the upload; its result finds no dialog and is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(HttpSender::runningRequests(), 0, kWaitBoundMs);
        // Restores the real timing scale for the tests that follow.
        Clock::reset();
    }

    void uploadWaitsForAPickedFile()
    {
        UploadFilesDialog *dialog = nullptr;
        auto task = open(dialog);
        QPushButton *upload = button(dialog, QStringLiteral("Upload All Files"));
        QVERIFY(!upload->isEnabled());
        // A click on the disabled button sends nothing.
        QTest::mouseClick(upload, Qt::LeftButton);
        pick(dialog, {file(QStringLiteral("report.pdf"), "pdf")});
        QTRY_VERIFY(upload->isEnabled());
        // Removing the last file disables it again; nothing was sent.
        QTest::mouseClick(rowButton(table(dialog), 0, 2), Qt::LeftButton);
        QTRY_VERIFY(dialog->selectedFiles().isEmpty());
        QVERIFY(!upload->isEnabled());
        // No question comes because the list is empty again, so Cancel closes at once.
        QTest::mouseClick(button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), false);
        QCOMPARE(m_backend->requestCount(), 0);
    }

    void extensionOfName_data()
    {
        // Each row maps a file name to the extension extensionOf must return.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "bill.pdf" << ".pdf";
        QTest::newRow("case kept") << "Report.PDF" << ".PDF";
        QTest::newRow("two dots") << "scan.back.jpeg" << ".jpeg";
        QTest::newRow("none") << "README" << "";
        // A dot only at the start is part of the name, so there is no extension.
        QTest::newRow("leading dot only") << ".env" << "";
        // A trailing dot counts as an extension of just ".".
        QTest::newRow("trailing dot") << "odd." << ".";
    }

    void extensionOfName()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(UploadFilesDialog::extensionOf(name), extension);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUploadFilesDialog)
#include "tst_upload_files_dialog.moc"
