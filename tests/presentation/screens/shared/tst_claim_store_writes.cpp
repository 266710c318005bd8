#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/screens/claim_page_test_support.h"
#include "presentation/screens/closed_page_test_support.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/log_capture.h"
#include "support/test_shard.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#define JCOMPARE(actual, expected) QCOMPARE(dumpJsonText(actual), dumpJsonText(Json(expected)))

using claim_page_test::typeInto;

namespace {
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";
const QString kMotorUpdate = QStringLiteral("/api/update-form-od");

Json motorMap(const char *make, const char *model = "ModelA")
{
    return Json{{"_id", "OD/1"},       {"claim_no", "OD/1"},       {"claim_of", "OD"},
                {"company", "Acme"},   {"case_type", "OD"},        {"vehicle_make", make},
                {"vehicle_model", model}, {"driver_name", "Asha"}, {"case_open", true}};
}

Json tppMap(bool open)
{
    Json map{{"_id", "TP/1"},      {"claim_no", "TP/1"},  {"claim_of", "TPP"}, {"company", "Acko"},
             {"case_type", "Injury"}, {"csm_name", "Old"}, {"case_open", open}};
    if (!open)
        map["case_result"] = "Remarried Case";
    return map;
}

QByteArray listOf(const Json &claim) { return dumpJson(Json::array({claim})); }
} // namespace

// A claim page's write reaches the claim store whether or not its page is
// still open, and a page opened again for the claim starts from what the
// write left: its copy, its write queue and its stale mark.
class TestClaimStoreWrites : public QObject {
    Q_OBJECT

    closed_page_test::Window m_fixture;
    FakeBackend *m_backend = nullptr;

    Navigator &navigator() const { return m_fixture.navigator(); }
    AppScope &scope() const { return m_fixture.window->root()->scope(); }
    ClaimsCubit &store() const { return scope().holder<ClaimsCubit>(); }

    MotorClaimDetailScreen *openMotor()
    {
        const std::optional<MotorClaim> listed = store().getMotorClaimById(QStringLiteral("OD/1"));
        if (!listed)
            return nullptr;
        auto *page = new MotorClaimDetailScreen(scope(), *listed);
        navigator().push(page);
        return page;
    }

    // Back, as the page's own button does it; true once the page has gone.
    bool back(QWidget *page)
    {
        QPointer<QWidget> left(page);
        navigator().pop();
        return QTest::qWaitFor([&left] { return left.isNull(); }, 5000);
    }

    // The backend holds TP/1 closed and the store has read it so: its row
    // in the closed list, if it is there.
    std::optional<TPPClaim> closeInTheBackend()
    {
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-close-mact", 200, listOf(tppMap(false)));
        awaitTask(store().loadAllClaims());
        awaitTask(store().loadClosedMACTClaims());
        return store().getClosedTPPClaimById(QStringLiteral("TP/1"));
    }

    // Close Claim clicked on a TPP page and its dialog filled in, ready to
    // confirm; nothing when the button or the dialog does not come.
    CloseClaimDialog *askToClose(TPPClaimDetailScreen *page)
    {
        QPushButton *close = page->actionButton(QStringLiteral("Close Claim"));
        if (!close || !QTest::qWaitFor([close] { return close->isVisible() && close->isEnabled(); }, 5000))
            return nullptr;
        QTest::mouseClick(close, Qt::LeftButton);
        auto *dialog = waitForDialog<CloseClaimDialog>();
        if (!dialog)
            return nullptr;
        typeInto(dialog->verifyField(), QStringLiteral("TP/1"));
        QComboBox *results = dialog->resultField()->comboBox();
        const int chosen = results->findText(QStringLiteral("Remarried Case"));
        results->setCurrentIndex(chosen);
        Q_EMIT results->activated(chosen);
        return dialog;
    }

    template <typename Dialog>
    Dialog *waitForDialog() const
    {
        Dialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = m_fixture.window->overlayHost()->findChild<Dialog *>()) != nullptr; },
                        5000);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fixture.start(QStringLiteral("manager.tpp"), QStringLiteral("Manager TPP"), QStringLiteral("tok-store"));
        m_backend = m_fixture.backend.get();
        // A reload's settle waits at a fifth of their length.
        Clock::setIntervalScaleForTesting(0.2);
        m_backend->onJson("GET", "/api/fetch-open-health", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-open-od", 200, listOf(motorMap("MakeA")));
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, listOf(tppMap(true)));
        for (const char *closed : {"/api/fetch-close-health", "/api/fetch-close-od", "/api/fetch-close-mact"})
            m_backend->onJson("GET", QString::fromLatin1(closed), 200, "[]");
        awaitTask(store().loadAllClaims());
        QVERIFY(store().getMotorClaimById(QStringLiteral("OD/1")));
    }

    void cleanup()
    {
        // Nothing of a page's copy is still out when the root goes.
        QTRY_COMPARE(store().copies().liveCount(), 0);
        m_fixture.stop();
    }

    void editAnsweredAfterBack_data()
    {
        QTest::addColumn<int>("status");
        // Whether the claim is opened again while the first write is still out.
        QTest::addColumn<bool>("whileOut");
        // Vehicle Make as the second write sends it.
        QTest::addColumn<QString>("make");
        QTest::newRow("accepted, opened again after the answer") << 200 << false << "MakeB";
        QTest::newRow("accepted, opened again while it is out") << 200 << true << "MakeB";
        // Done or not, nobody knows: the claim is read again (the backend
        // holds another make) before the next whole-record write.
        QTest::newRow("504, opened again after the answer") << 504 << false << "ServerMake";
        QTest::newRow("504, opened again while it is out") << 504 << true << "ServerMake";
    }

    // Vehicle Make edited, Back before the answer, the claim opened again and
    // Vehicle Model edited: the second write never undoes the first.
    void editAnsweredAfterBack()
    {
        QFETCH(int, status);
        QFETCH(bool, whileOut);
        QFETCH(QString, make);
        FakeBackend::Response first = FakeBackend::Response::json(
            status, status == 200 ? kAccepted : QByteArray("<html>Gateway Time-out</html>"));
        if (status != 200)
            first.contentType = "text/html";
        first.delay = std::chrono::milliseconds(800);
        m_backend->queue("PUT", kMotorUpdate, first);
        m_backend->onJson("PUT", kMotorUpdate, 200, kAccepted);

        MotorClaimDetailScreen *page = openMotor();
        QVERIFY(page);
        auto editing = page->sections()->updateField(QStringLiteral("vehicle_make"), QStringLiteral("MakeB"));
        QTRY_COMPARE(m_backend->requestsTo("PUT", kMotorUpdate).size(), 1);
        if (status != 200)
            m_backend->onJson("GET", "/api/fetch-open-od", 200, listOf(motorMap("ServerMake")));
        QVERIFY(back(page));

        MotorClaimDetailScreen *again = whileOut ? openMotor() : nullptr;
        QCOMPARE(awaitTask(std::move(editing)), status == 200);
        if (!whileOut) {
            // The list shown after Back holds what the write left.
            QTRY_COMPARE(store().getMotorClaimById(QStringLiteral("OD/1"))->vehicle_make, make);
            again = openMotor();
        }
        QVERIFY(again);
        QVERIFY(awaitTask(again->sections()->updateField(QStringLiteral("vehicle_model"), QStringLiteral("ModelB"))));
        const QList<FakeBackend::Request> puts = m_backend->requestsTo("PUT", kMotorUpdate);
        QCOMPARE(puts.size(), 2);
        const Json body = parseJson(puts.last().body);
        JCOMPARE(body["vehicle_make"], make.toStdString());
        JCOMPARE(body["vehicle_model"], "ModelB");
        QTRY_VERIFY(!again->currentClaim()->state().reloading);
        QVERIFY(back(again));
    }

    void staleCopyLeftIsReadByTheStoreItself_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("the read brings the claim") << false;
        QTest::newRow("the read fails") << true;
    }

    // Vehicle Make edited and answered with a 504 after Back: no page shows
    // the copy left stale, so the store reads the claim's line again by
    // itself. Nobody asked for that read: no list shows it loading, and
    // when it fails the lists stay as they were with no error on them; the
    // failure is only logged.
    void staleCopyLeftIsReadByTheStoreItself()
    {
        QFETCH(bool, readFails);
        FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
        gateway.contentType = "text/html";
        gateway.delay = std::chrono::milliseconds(800);
        m_backend->queue("PUT", kMotorUpdate, gateway);
        const QString openList = QStringLiteral("/api/fetch-open-od");
        if (readFails)
            m_backend->onJson("GET", openList, 500, R"({"message":"Database down"})");
        else
            m_backend->onJson("GET", openList, 200, listOf(motorMap("ServerMake")));
        LogCapture log;
        QObject context;
        QStringList published;
        store().listen(&context, [&published](const ClaimsState &state) {
            published << (holds<ClaimsLoading>(state) ? "loading" : holds<ClaimsError>(state) ? "error" : "loaded");
        });

        MotorClaimDetailScreen *page = openMotor();
        QVERIFY(page);
        auto editing = page->sections()->updateField(QStringLiteral("vehicle_make"), QStringLiteral("MakeB"));
        QTRY_COMPARE(m_backend->requestsTo("PUT", kMotorUpdate).size(), 1);
        m_backend->clearRequests();
        QVERIFY(back(page));
        QCOMPARE(awaitTask(std::move(editing)), false);

        // Read again by the store: the claim's line only.
        QTRY_VERIFY(!m_backend->requestsTo("GET", openList).isEmpty());
        if (readFails)
            QTRY_VERIFY(log.contains(QStringLiteral("Failed to load Motor claims")));
        else
            QTRY_COMPARE(store().getMotorClaimById(QStringLiteral("OD/1"))->vehicle_make, QStringLiteral("ServerMake"));
        // A copy the read could not vouch for stays stale, kept for the next page.
        QTRY_COMPARE(store().copies().liveCount(), readFails ? 1 : 0);
        QVERIFY2(!published.contains(QStringLiteral("loading")) && !published.contains(QStringLiteral("error")),
                 qPrintable(published.join(u',')));
        QVERIFY(m_backend->requestsTo("GET", QStringLiteral("/api/fetch-open-mact")).isEmpty());
        QVERIFY(holds<ClaimsLoaded>(store().state()));
        QVERIFY(store().getMotorClaimById(QStringLiteral("OD/1")));
        if (readFails) {
            // Once the backend answers, the claim opened and left again is read.
            m_backend->onJson("GET", openList, 200, listOf(motorMap("ServerMake")));
            page = openMotor();
            QVERIFY(page);
            QVERIFY(back(page));
            QTRY_COMPARE(store().getMotorClaimById(QStringLiteral("OD/1"))->vehicle_make, QStringLiteral("ServerMake"));
        }
    }

    void editKeptOverAnOlderRead_data()
    {
        // Whose read is out: the page's reload after an earlier edit, or a
        // Refresh of the list.
        QTest::addColumn<bool>("pageReload");
        QTest::newRow("the page's reload") << true;
        QTest::newRow("Refresh") << false;
    }

    // An edit accepted after Back while a read that left before it is still
    // out: that read's answer never undoes it, and the next edit carries it.
    void editKeptOverAnOlderRead()
    {
        QFETCH(bool, pageReload);
        const QString list = QStringLiteral("/api/fetch-open-od");
        MotorClaimDetailScreen *page = openMotor();
        QVERIFY(page);
        const qsizetype readsBefore = m_backend->requestsTo("GET", list).size();
        std::optional<QCoro::Task<>> refresh;
        if (pageReload) {
            // Vehicle Make taken at once; the reload after it is answered last,
            // with what the backend held when it was read.
            m_backend->queue("GET", list, FakeBackend::Response::heldUntil(QStringLiteral("read"), 200,
                                                                        listOf(motorMap("MakeB"))));
            m_backend->onJson("PUT", kMotorUpdate, 200, kAccepted);
            QVERIFY(awaitTask(page->sections()->updateField(QStringLiteral("vehicle_make"), QStringLiteral("MakeB"))));
        } else {
            m_backend->queue("GET", list, FakeBackend::Response::heldUntil(QStringLiteral("read"), 200,
                                                                        listOf(motorMap("MakeA"))));
            refresh.emplace(store().loadMotorClaims());
        }
        QTRY_COMPARE(m_backend->requestsTo("GET", list).size(), readsBefore + 1);

        // The next edit is answered after Back.
        m_backend->queue("PUT", kMotorUpdate, FakeBackend::Response::heldUntil(QStringLiteral("put"), 200, kAccepted));
        const char *field = pageReload ? "vehicle_model" : "vehicle_make";
        const QString value = pageReload ? QStringLiteral("ModelB") : QStringLiteral("MakeB");
        const qsizetype putsBefore = m_backend->requestsTo("PUT", kMotorUpdate).size();
        auto editing = page->sections()->updateField(QString::fromLatin1(field), value);
        QTRY_COMPARE(m_backend->requestsTo("PUT", kMotorUpdate).size(), putsBefore + 1);
        QVERIFY(back(page));
        m_backend->release(QStringLiteral("put"));
        QVERIFY(awaitTask(std::move(editing)));
        // (The whole load behind the page's reload shows no lists while it runs.)
        if (!pageReload)
            QTRY_COMPARE(store().getMotorClaimById(QStringLiteral("OD/1")).value_or(MotorClaim()).vehicle_make,
                         QStringLiteral("MakeB"));

        m_backend->release(QStringLiteral("read"));
        if (refresh)
            awaitTask(std::move(*refresh));
        // The copy goes once its reload has ended.
        QTRY_COMPARE(store().copies().liveCount(), 0);
        const std::optional<MotorClaim> kept = store().getMotorClaimById(QStringLiteral("OD/1"));
        QVERIFY(kept);
        QCOMPARE(kept->vehicle_make, QStringLiteral("MakeB"));
        QCOMPARE(kept->vehicle_model, pageReload ? QStringLiteral("ModelB") : QStringLiteral("ModelA"));

        MotorClaimDetailScreen *again = openMotor();
        QVERIFY(again);
        m_backend->onJson("PUT", kMotorUpdate, 200, kAccepted);
        m_backend->onJson("GET", list, 200, listOf(motorMap("MakeB", pageReload ? "ModelB" : "ModelA")));
        QVERIFY(awaitTask(again->sections()->updateField(QStringLiteral("driver_name"), QStringLiteral("Ravi"))));
        const Json body = parseJson(m_backend->requestsTo("PUT", kMotorUpdate).last().body);
        JCOMPARE(body["vehicle_make"], "MakeB");
        JCOMPARE(body["vehicle_model"], pageReload ? "ModelB" : "ModelA");
        JCOMPARE(body["driver_name"], "Ravi");
        QTRY_VERIFY(!again->currentClaim()->state().reloading);
        QVERIFY(back(again));
    }

    // Reopen answered after the dialog was cancelled and the page left: the
    // closed list no longer shows the claim, and a page opened from an older
    // closed row reads it first, so no edit closes it again.
    void reopenAnsweredAfterBack()
    {
        const std::optional<TPPClaim> row = closeInTheBackend();
        QVERIFY(row);
        m_backend->on("PUT", "/api/reopen-claim-mact",
                      FakeBackend::Response::heldUntil(QStringLiteral("reopen"), 200,
                                                       R"({"success": true, "message": "Reopened"})"));
        auto *page = new TPPCloseClaimDetailScreen(scope(), *row);
        navigator().push(page);
        ReopenClaimDialog *dialog = m_fixture.openReopenDialog(page);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), QStringLiteral("TP/1"));
        typeInto(dialog->commentField(), QStringLiteral("New bills"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/reopen-claim-mact").size(), 1);
        // The backend holds the claim open from now on.
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, listOf(tppMap(true)));
        m_backend->onJson("GET", "/api/fetch-close-mact", 200, "[]");
        if (dialog->cancelButton()->isEnabled())
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(back(page));
        m_backend->release(QStringLiteral("reopen"));

        QTRY_VERIFY(!store().getClosedTPPClaimById(QStringLiteral("TP/1")));
        QTRY_COMPARE(store().copies().liveCount(), 0);
        QTRY_VERIFY(store().getTPPClaimById(QStringLiteral("TP/1")));

        // A list the store does not hold (the Team screen's) may still show
        // the closed row: its page reads the claim before it writes.
        m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
        auto *closedPage = new TPPCloseClaimDetailScreen(scope(), *row);
        navigator().push(closedPage);
        QVERIFY(awaitTask(closedPage->sections()->updateField(QStringLiteral("csm_name"), QStringLiteral("New"))));
        const QList<FakeBackend::Request> edits = m_backend->requestsTo("PUT", "/api/update-form-mact");
        QCOMPARE(edits.size(), 1);
        const Json body = parseJson(edits.first().body);
        JCOMPARE(body["case_open"], true);
        JCOMPARE(body["csm_name"], "New");
        QVERIFY(back(closedPage));
    }

    void reopenFromTheClosedPage_data()
    {
        // Whether an edit of unknown outcome is still out when Reopen is pressed.
        QTest::addColumn<bool>("afterUnknownEdit");
        QTest::newRow("a reopen of unknown outcome") << false;
        QTest::newRow("a reopen behind an edit of unknown outcome") << true;
    }

    // The backend holds the claim open again (someone reopened it, or a
    // reopen whose answer nobody could read did): a reopen of unknown outcome
    // has both TPP lists read again, so the closed list no longer shows the
    // claim; a reopen queued on a copy an earlier write left stale reads the
    // claim first and is not sent again.
    void reopenFromTheClosedPage()
    {
        QFETCH(bool, afterUnknownEdit);
        const std::optional<TPPClaim> row = closeInTheBackend();
        QVERIFY(row);
        FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
        gateway.contentType = "text/html";
        m_backend->on("PUT", "/api/reopen-claim-mact", gateway);
        FakeBackend::Response heldGateway = FakeBackend::Response::heldUntil(QStringLiteral("edit"), 504,
                                                                             "<html>Gateway Time-out</html>");
        heldGateway.contentType = "text/html";
        m_backend->on("PUT", "/api/update-form-mact", heldGateway);
        auto *page = new TPPCloseClaimDetailScreen(scope(), *row);
        navigator().push(page);
        std::optional<QCoro::Task<bool>> editing;
        if (afterUnknownEdit) {
            editing.emplace(page->sections()->updateField(QStringLiteral("csm_name"), QStringLiteral("New")));
            QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/update-form-mact").size(), 1);
        }
        // The backend holds the claim open from now on.
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, listOf(tppMap(true)));
        m_backend->onJson("GET", "/api/fetch-close-mact", 200, "[]");
        ReopenClaimDialog *dialog = m_fixture.openReopenDialog(page);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), QStringLiteral("TP/1"));
        typeInto(dialog->commentField(), QStringLiteral("New bills"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        if (editing) {
            m_backend->release(QStringLiteral("edit"));
            QVERIFY(!awaitTask(std::move(*editing)));
            // Read again first: it is open, and nothing is sent.
            QTRY_VERIFY(page->currentClaim()->claim().case_open);
            QTRY_VERIFY(!page->currentClaim()->state().reloading && page->currentClaim()->isBusy() == false);
            QVERIFY(m_backend->requestsTo("PUT", "/api/reopen-claim-mact").isEmpty());
        } else {
            QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/reopen-claim-mact").size(), 1);
            QTRY_VERIFY(!store().getClosedTPPClaimById(QStringLiteral("TP/1")));
            QTRY_VERIFY(store().getTPPClaimById(QStringLiteral("TP/1")));
        }
        if (m_fixture.window->overlayHost()->findChild<ReopenClaimDialog *>() && dialog->cancelButton()->isEnabled())
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->currentClaim()->state().reloading);
        QVERIFY(back(page));
    }

    // Close Claim answered after the dialog was cancelled and the page left:
    // the claim leaves the open list, and no later write reopens it.
    void closeAnsweredAfterBack()
    {
        FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success":true})");
        slow.delay = std::chrono::milliseconds(800);
        m_backend->on("PUT", "/api/close-claim-mact", slow);
        m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
        auto *page = new TPPClaimDetailScreen(scope(), *store().getTPPClaimById(QStringLiteral("TP/1")));
        navigator().push(page);
        CloseClaimDialog *dialog = askToClose(page);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/close-claim-mact").size(), 1);
        // The backend holds the claim closed from now on.
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-close-mact", 200, listOf(tppMap(false)));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QVERIFY(back(page));

        QTRY_VERIFY_WITH_TIMEOUT(store().getClosedTPPClaimById(QStringLiteral("TP/1")), 10000);
        QVERIFY(!store().getTPPClaimById(QStringLiteral("TP/1")));
        const std::optional<TPPClaim> closed = store().getClosedTPPClaimById(QStringLiteral("TP/1"));
        QVERIFY(!closed->case_open);

        // Its page, opened now, writes the claim closed.
        auto *closedPage = new TPPCloseClaimDetailScreen(scope(), *closed);
        navigator().push(closedPage);
        QVERIFY(awaitTask(closedPage->sections()->updateField(QStringLiteral("csm_name"), QStringLiteral("New"))));
        const QList<FakeBackend::Request> edits = m_backend->requestsTo("PUT", "/api/update-form-mact");
        QCOMPARE(edits.size(), 1);
        const Json body = parseJson(edits.first().body);
        JCOMPARE(body["case_open"], false);
        JCOMPARE(body["csm_name"], "New");
        QVERIFY(back(closedPage));
    }

    void unknownCloseIsJudgedFromThePagesOwnRead_data()
    {
        // Whose read fails: the store's reread of the TPP lists, which nobody
        // asked for, or a screen's refresh, each while the page waits to pick
        // the claim from what its own read brought; or the page's own read.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("the store's reread of the line") << "store" << true;
        QTest::newRow("a screen's refresh") << "screen" << true;
        QTest::newRow("the page's own read") << "page" << false;
    }

    // Close Claim answered with a 504, and the backend still holds the claim
    // open: the page reads it again and finds it in the open list it loaded.
    // Another read that fails before the page picks the claim changes nothing
    // of that; only a failure of its own read leaves the claim unread. Every
    // failed read a screen started is told; the store's own is not.
    void unknownCloseIsJudgedFromThePagesOwnRead()
    {
        QFETCH(QString, failing);
        QFETCH(bool, readAgain);
        // The settle waits at full length: the failure lands between the
        // page's read and its pick.
        Clock::setIntervalScaleForTesting(1.0);
        FakeBackend::Response gateway = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
        gateway.contentType = "text/html";
        m_backend->on("PUT", "/api/close-claim-mact", gateway);
        // Only the page's read (a read of every open list) brings H/9.
        m_backend->onJson("GET", "/api/fetch-open-health", 200,
                          listOf(Json{{"_id", "H/9"}, {"claim_no", "H/9"}, {"company", "Care"}}));
        const QByteArray down = R"({"message":"Database down"})";
        if (failing == QLatin1String("store"))
            m_backend->queue("GET", "/api/fetch-close-mact",
                             FakeBackend::Response::heldUntil(QStringLiteral("closed"), 500, down));
        LogCapture log;
        QObject context;
        QStringList bars;
        connect(m_fixture.window->overlayHost(), &OverlayHost::messageBarShown, &context,
                [&bars](MessageBarWidget *bar) { bars << bar->text(); });
        bool errorPublished = false;
        bool pageReadLanded = false;
        std::optional<QCoro::Task<>> refresh;
        store().listen(&context, [&](const ClaimsState &state) {
            errorPublished = errorPublished || holds<ClaimsError>(state);
            const auto *loaded = std::get_if<ClaimsLoaded>(&state);
            if (pageReadLanded || !loaded || loaded->healthClaims.isEmpty())
                return;
            // The page's read has landed; the page picks the claim after its wait.
            pageReadLanded = true;
            if (failing == QLatin1String("store")) {
                m_backend->release(QStringLiteral("closed"));
                return;
            }
            for (const char *open : {"/api/fetch-open-health", "/api/fetch-open-od", "/api/fetch-open-mact"})
                m_backend->onJson("GET", QString::fromLatin1(open), 500, down);
            QTimer::singleShot(0, &context, [&] { refresh.emplace(store().loadAllClaims()); });
        });

        auto *page = new TPPClaimDetailScreen(scope(), *store().getTPPClaimById(QStringLiteral("TP/1")));
        navigator().push(page);
        CloseClaimDialog *dialog = askToClose(page);
        QVERIFY(dialog);
        if (failing == QLatin1String("page"))
            m_backend->onJson("GET", "/api/fetch-open-mact", 500, down);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        const QString unknown = QStringLiteral("It is not known whether the claim was closed");
        QTRY_VERIFY_WITH_TIMEOUT(!bars.filter(unknown).isEmpty(), 20000);
        const QString outcome = bars.filter(unknown).constFirst();
        QVERIFY2(outcome.contains(readAgain ? QStringLiteral("The claim was read again from the server.")
                                            : QStringLiteral("The claim could not be read again")),
                 qPrintable(outcome));
        QCOMPARE(page->currentClaim()->state().stale, !readAgain);
        QVERIFY(page->currentClaim()->claim().case_open);

        QCOMPARE(pageReadLanded, readAgain);
        QTRY_VERIFY(refresh || failing != QLatin1String("screen"));
        if (refresh)
            awaitTask(std::move(*refresh));
        // The store's reads have ended.
        QTRY_VERIFY(log.contains(QStringLiteral("Converted to 1 TPP claims"))
                    || log.contains(QStringLiteral("Failed to load TPP claims")));
        QTRY_VERIFY(log.contains(QStringLiteral("Converted 0 closed TPP claims"))
                    || log.contains(QStringLiteral("Failed to load closed MACT claims")));
        QCOMPARE(errorPublished, failing != QLatin1String("store"));
        if (failing != QLatin1String("page")) {
            // The other read's failure landed first, then the page picked
            // the claim from its own read.
            const QStringList lines = log.lines();
            const auto firstWith = [&lines](const QString &text) {
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    if (lines[i].contains(text))
                        return i;
                }
                return qsizetype(-1);
            };
            const qsizetype failed = firstWith(failing == QLatin1String("store")
                                                   ? QStringLiteral("Failed to load closed MACT claims")
                                                   : QStringLiteral("Failed to load all claims"));
            const qsizetype picked = firstWith(QStringLiteral("Updated claim found: true"));
            QVERIFY2(failed >= 0 && picked > failed,
                     qPrintable(QStringLiteral("failed at %1, picked at %2:\n%3")
                                    .arg(failed)
                                    .arg(picked)
                                    .arg(lines.filter(QRegularExpression(QStringLiteral("Failed|claim found"))).join(u'\n'))));
        }
        if (failing == QLatin1String("store"))
            QVERIFY2(bars.filter(QStringLiteral("Error loading claims")).isEmpty(), qPrintable(bars.join(u'|')));
        // The copy left stale is read again once its page has gone.
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, listOf(tppMap(true)));
        QVERIFY(back(page));
    }

    // Petition edited and accepted; its page waits for the reload that
    // follows, and that reload is slow. Close Claim is confirmed and
    // accepted meanwhile: taking it into the store changes the copy's state
    // twice in one turn while the reload is awaited, and the reload then
    // ends. Nothing runs on a wait that has ended (ASan sees it).
    void closeTakenWhileAnEditsReloadIsAwaited()
    {
        m_backend->onJson("PUT", "/api/update-form-mact", 200, kAccepted);
        m_backend->onJson("PUT", "/api/close-claim-mact", 200, R"({"success":true})");
        for (const char *open : {"/api/fetch-open-health", "/api/fetch-open-od", "/api/fetch-open-mact"}) {
            const QString path = QString::fromLatin1(open);
            const QByteArray list = path.endsWith(QLatin1String("mact")) ? listOf(tppMap(true))
                                    : path.endsWith(QLatin1String("od"))  ? listOf(motorMap("MakeA"))
                                                                          : QByteArray("[]");
            m_backend->queue("GET", path, FakeBackend::Response::heldUntil(QStringLiteral("reload"), 200, list));
        }
        const qsizetype readsBefore = m_backend->requestsTo("GET", "/api/fetch-open-mact").size();
        QPointer<TPPClaimDetailScreen> page =
            new TPPClaimDetailScreen(scope(), *store().getTPPClaimById(QStringLiteral("TP/1")));
        navigator().push(page);
        auto editing = page->sections()->updateField(QStringLiteral("petition"), QStringLiteral("No"));
        QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/update-form-mact").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo("GET", "/api/fetch-open-mact").size(), readsBefore + 1, 10000);

        CloseClaimDialog *dialog = askToClose(page);
        QVERIFY(dialog);
        // The backend holds the claim closed from its answer on.
        m_backend->onJson("GET", "/api/fetch-open-mact", 200, "[]");
        m_backend->onJson("GET", "/api/fetch-close-mact", 200, listOf(tppMap(false)));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(m_backend->requestsTo("PUT", "/api/close-claim-mact").size(), 1);
        QTRY_VERIFY(!store().getTPPClaimById(QStringLiteral("TP/1")));

        m_backend->release(QStringLiteral("reload"));
        QVERIFY(awaitTask(std::move(editing)));
        QTRY_VERIFY_WITH_TIMEOUT(store().getClosedTPPClaimById(QStringLiteral("TP/1")), 10000);
        QVERIFY(!store().getTPPClaimById(QStringLiteral("TP/1")));
        if (page && navigator().currentScreen() == page)
            QVERIFY(back(page));
    }
};

VELMO_SHARDED_MAIN(TestClaimStoreWrites)
#include "tst_claim_store_writes.moc"
