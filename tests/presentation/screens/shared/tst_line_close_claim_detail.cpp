/*
 * Qt Test suite that runs the same checks on the motor (OD) and TPP (MACT) closed-claim detail
 * pages, with a Line record holding what differs between them: claim_of, title, endpoints,
 * closed-list route, line flag and number of document categories. A shared
 * closed_page_test::Window fixture starts the backend, window and session for each test and stops
 * them afterwards. push builds the line's page from a claim map and pushes it. open also waits
 * until the page's later parts have joined. The static helpers cast to the concrete page to reach
 * its sections and current claim. Tests cover what the page shows, a reopen that succeeds, is
 * refused or has an unknown outcome, edits that build on each other, a stale copy read again from
 * the closed list, the timing of the comments section and the order of the cards.
 */
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/claim_page_test_support.h"
#include "presentation/screens/closed_page_test_support.h"
#include "presentation/screens/motor/motor_close_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/container_style.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/settle_pages.h"
#include "support/test_session.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using claim_page_test::typeInto;

namespace {
// Success body for update-form PUTs, served where edits are meant to succeed.
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// What differs between the OD and the TPP closed page, as the tests see it.
struct Line {
    QString name;
    // Sent as claim_of in the claim map.
    QString claimOf;
    QString title;
    QString reopenPath;
    QString updatePath;
    QString closedListPath;
    QString closedCasesRoute;
    // Chooses the page class and the home route expected after back.
    bool isMotor = false;
    // Number of document categories the page's documents section must hold.
    int categories = 0;
};

Line lineNamed(const QString &name)
{
    if (name == QLatin1String("motor"))
        return {name,
                QStringLiteral("MOTOR"),
                QStringLiteral("Motor Claim Details - OD/7 B"),
                QStringLiteral("/api/reopen-claim-od"),
                QStringLiteral("/api/update-form-od"),
                QStringLiteral("/api/fetch-close-od"),
                QStringLiteral("/motor_closed_cases"),
                true,
                7};
    return {name,
            QStringLiteral("MACT"),
            QStringLiteral("TPP Claim Details - OD/7 B"),
            QStringLiteral("/api/reopen-claim-mact"),
            QStringLiteral("/api/update-form-mact"),
            QStringLiteral("/api/fetch-close-mact"),
            QStringLiteral("/tpp_closed_cases"),
            false,
            9};
}

Json closedClaimMap(const Line &line, const QString &investigator = QStringLiteral("Ravi"))
{
    // The claim number has a slash and a space, which the reopen query must encode. The close
    // comment holds "//", and the page shows only the text after it, with its leading space. The
    // empty close date shows as "N/A". Each investigator entry is a five-item array with the name
    // first.
    return Json{{"claim_no", "OD/7 B"},
                {"claim_of", line.claimOf.toStdString()},
                {"company", "Acko"},
                {"case_open", false},
                {"case_result", "Settled"},
                {"case_close_date", ""},
                {"case_close__comments", "Settled // paid to garage"},
                {"investigators", Json::array({Json::array({investigator.toStdString(), "Spot", "", "", "active"})})},
                {"csm_name", "Old"}};
}

} // namespace

class TestLineCloseClaimDetail : public QObject {
    Q_OBJECT

    closed_page_test::Window m_fixture;
    // Non-owning pointers into the fixture, taken again in each init.
    FakeBackend *m_backend = nullptr;
    MainWindow *m_window = nullptr;

    Navigator &navigator() const { return m_fixture.navigator(); }
    // Pushes the page as a click does; its lower parts join in later turns.
    ClosedClaimDetailScreen *push(const Line &line, const Json &map)
    {
        // The motor page takes a MotorClaim built from ODClaim::fromMap, and the TPP page a
        // TPPClaim built from MACTClaim::fromMap.
        QWidget *page = line.isMotor
                            ? static_cast<QWidget *>(new MotorCloseClaimDetailScreen(
                                  m_window->root()->scope(), MotorClaim(ODClaim::fromMap(map))))
                            : new TPPCloseClaimDetailScreen(m_window->root()->scope(), TPPClaim(MACTClaim::fromMap(map)));
        navigator().push(page);
        // Yields null if the page is not a ClosedClaimDetailScreen.
        return qobject_cast<ClosedClaimDetailScreen *>(page);
    }
    ClosedClaimDetailScreen *open(const Line &line, const Json &map)
    {
        ClosedClaimDetailScreen *page = push(line, map);
        // QVERIFY expands to a plain return, so it sits in a void lambda; a failed settle is
        // recorded but open still returns the page.
        [] { QVERIFY(settle_pages::settle()); }();
        return page;
    }
    // Writes one card field by its key through the page's own sections.
    static QCoro::Task<bool> editField(ClosedClaimDetailScreen *page, QString key, QString value)
    {
        // Any page that is not motor is taken to be TPP.
        if (auto *motor = qobject_cast<MotorCloseClaimDetailScreen *>(page))
            return motor->sections()->updateField(std::move(key), std::move(value));
        return qobject_cast<TPPCloseClaimDetailScreen *>(page)->sections()->updateField(std::move(key),
                                                                                        std::move(value));
    }
    static QString csmName(ClosedClaimDetailScreen *page)
    {
        if (auto *motor = qobject_cast<MotorCloseClaimDetailScreen *>(page))
            return motor->claim().csm_name;
        return qobject_cast<TPPCloseClaimDetailScreen *>(page)->claim().csm_name;
    }
    // A page marked stale reads its claim again before its next write, as the stale-copy test
    // checks.
    static void markStale(ClosedClaimDetailScreen *page)
    {
        if (auto *motor = qobject_cast<MotorCloseClaimDetailScreen *>(page))
            motor->currentClaim()->markStale();
        else
            qobject_cast<TPPCloseClaimDetailScreen *>(page)->currentClaim()->markStale();
    }

    // Shared data column for the tests that run once per line.
    static void addLines()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("motor") << "motor";
        QTest::newRow("tpp") << "tpp";
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Username, role and token for the session; tok-line is the bearer the backend receives.
        m_fixture.start(QStringLiteral("manager.od"), QStringLiteral("manager od"), QStringLiteral("tok-line"));
        m_backend = m_fixture.backend.get();
        m_window = m_fixture.window.get();
    }

    void cleanup() { m_fixture.stop(); }

    void pageShowsTheLine_data() { addLines(); }

    // The line's title, side bar, close details, documents and comments.
    void pageShowsTheLine()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        QVERIFY(page);
        QCOMPARE(page->frame()->title(), rules.title);
        QCOMPARE(page->frame()->isTPP(), !rules.isMotor);
        QVERIFY(!page->frame()->isHealthFrame());
        // Only the text after "//" in the close comment is shown.
        QCOMPARE(page->closeCommentText()->text(), QStringLiteral(" paid to garage"));
        QCOMPARE(page->caseResultText()->text(), QStringLiteral("Settled"));
        QCOMPARE(page->closeDateText()->text(), QStringLiteral("N/A"));
        QVERIFY(!page->reopenButton()->icon().isNull()); // open-in-new on these lines
        // ensurePolished applies the style now, so the palette read below is the one used on
        // screen.
        page->caseResultText()->ensurePolished();
        QCOMPARE(page->caseResultText()->palette().color(QPalette::WindowText), page->rules().colourOf("Settled"));
        auto *documents = page->findChild<CaseDocumentsSection *>();
        QVERIFY(documents);
        // Seven categories for motor, nine for TPP.
        QCOMPARE(documents->rules().categories.size(), rules.categories);
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/get-uploaded-files-list").size(), 1);
        QCOMPARE(m_backend->requestsTo("GET", "/api/get-uploaded-files-list").first().queryValue("claim_number"),
                 QStringLiteral("OD/7 B"));
    }

    void reopenOpensTheLinesClosedCases_data() { addLines(); }

    void reopenOpensTheLinesClosedCases()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        m_backend->onJson("PUT", rules.reopenPath, 200, R"({"success": true, "message": "Reopened"})");
        // The closed list is served empty for the closed-cases screen the reopen lands on.
        m_backend->onJson("GET", rules.closedListPath, 200, "[]");
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        ReopenClaimDialog *dialog = m_fixture.openReopenDialog(page);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), QStringLiteral("OD/7 B"));
        typeInto(dialog->commentField(), QStringLiteral("New bills"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QTRY_COMPARE(navigator().currentRoute().name, rules.closedCasesRoute);
        const auto sent = m_backend->requestsTo("PUT", rules.reopenPath);
        QCOMPARE(sent.size(), 1);
        // Form encoding turns "/" into %2F and the space into "+"; the parameters go in the query
        // and the body stays empty.
        QCOMPARE(sent.first().rawQuery, QStringLiteral("form_id=OD%2F7+B&reopen_comments=New+bills"));
        QVERIFY(sent.first().body.isEmpty());

        // The page below still shows the claim closed: no write from it goes out.
        m_backend->onJson("PUT", rules.updatePath, 200, kAccepted);
        // After a reopen, the page left below refuses the write and sends no PUT.
        QVERIFY(!awaitTask(editField(page, QStringLiteral("csm_name"), QStringLiteral("Late"))));
        QCOMPARE(m_backend->requestsTo("PUT", rules.updatePath).size(), 0);

        // Back from the closed cases: the line's home as the only route.
        QPointer<ClosedClaimDetailScreen> left(page);
        auto *frame = navigator().currentScreen()->findChild<SharedLayout *>();
        QVERIFY(frame);
        QTRY_VERIFY(frame->backButton()->isVisible());
        QTest::mouseClick(frame->backButton(), Qt::LeftButton);
        QTRY_COMPARE(navigator().currentRoute().name,
                     rules.isMotor ? QStringLiteral("/motor_home") : QStringLiteral("/tpp_home"));
        // Back leaves only the line's home on the stack.
        QCOMPARE(navigator().depth(), 1);
        QTRY_VERIFY(!left);
    }

    void refusedReopenStaysOpenInRed_data() { addLines(); }

    void refusedReopenStaysOpenInRed()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        // 403 with a message; the bar must show that message after a fixed prefix.
        m_backend->onJson("PUT", rules.reopenPath, 403, R"({"success": false, "message": "Not yours"})");
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        const int depth = navigator().depth();
        ReopenClaimDialog *dialog = m_fixture.openReopenDialog(page);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), QStringLiteral("OD/7 B"));
        typeInto(dialog->commentField(), QStringLiteral("again"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fixture.barText(), QStringLiteral("Failed to reopen claim: Not yours"));
        // A refused reopen keeps the dialog open and the stack depth unchanged.
        QVERIFY(m_window->overlayHost()->findChild<ReopenClaimDialog *>());
        QCOMPARE(navigator().depth(), depth);
    }

    void reopenOfUnknownOutcomeReadsTheClaimAgain_data()
    {
        QTest::addColumn<QString>("line");
        // The answer comes after the reopen's deadline (the backend reopened the claim).
        QTest::addColumn<bool>("late");
        // Late rows hold a 200 answer past the deadline; the 504 row answers at once with HTML.
        QTest::newRow("motor, success after the deadline") << "motor" << true;
        QTest::newRow("motor, 504") << "motor" << false;
        QTest::newRow("tpp, success after the deadline") << "tpp" << true;
    }

    // Reopened or not, nobody knows: the dialog goes, the page reads the
    // claim again (in the line's open list, where a reopened claim is), says
    // so without "try again", and no later write sends the closed state.
    void reopenOfUnknownOutcomeReadsTheClaimAgain()
    {
        QFETCH(QString, line);
        QFETCH(bool, late);
        const Line rules = lineNamed(line);
        // An HTML body with a text/html type, so the answer cannot be read as JSON.
        FakeBackend::Response answer = FakeBackend::Response::json(504, "<html>Gateway Time-out</html>");
        answer.contentType = "text/html";
        if (late) {
            // The reopen's deadline down to 3 s; the answer waits until it has passed.
            Clock::setIntervalScaleForTesting(0.1);
            // The held answer goes out only at release().
            answer = FakeBackend::Response::heldJson(200, R"({"success": true, "message": "Reopened"})");
        }
        m_backend->on("PUT", rules.reopenPath, answer);
        // The server's copy after the reopen: open, with csm_name "Server", served in the line's
        // open list.
        Json reopened = closedClaimMap(rules);
        reopened["case_open"] = true;
        reopened["csm_name"] = "Server";
        const QString openList = rules.isMotor ? QStringLiteral("/api/fetch-open-od")
                                               : QStringLiteral("/api/fetch-open-mact");
        m_backend->onJson("GET", openList, 200, dumpJson(Json::array({reopened})));
        m_backend->onJson("GET", rules.closedListPath, 200, "[]");
        m_backend->onJson("PUT", rules.updatePath, 200, kAccepted);
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        const int depth = navigator().depth();
        ReopenClaimDialog *dialog = m_fixture.openReopenDialog(page);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), QStringLiteral("OD/7 B"));
        typeInto(dialog->commentField(), QStringLiteral("New bills"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->overlayHost()->findChild<ReopenClaimDialog *>(), kWaitBoundMs);
        // The bar text is taken before release, so it reflects the deadline or the 504 and not the
        // late answer.
        const QString told = m_fixture.barText();
        m_backend->release();
        QVERIFY2(told.startsWith(QStringLiteral("It is not known whether the claim was reopened: ")), qPrintable(told));
        QVERIFY2(told.endsWith(QStringLiteral("The claim was read again from the server. Claim: OD/7 B")),
                 qPrintable(told));
        QCOMPARE(navigator().depth(), depth);
        // The page now shows the copy read again from the open list.
        QCOMPARE(csmName(page), QStringLiteral("Server"));

        QVERIFY(awaitTask(editField(page, QStringLiteral("csm_email"), QStringLiteral("a@b.in"))));
        const Json sent = parseJson(m_backend->requestsTo("PUT", rules.updatePath).last().body);
        // The next write carries the open state from that copy, not the closed one the page
        // started with.
        QVERIFY(sent["case_open"].get<bool>());
        QCOMPARE(QString::fromStdString(sent["csm_name"].get<std::string>()), QStringLiteral("Server"));
        // The reopen is sent once; an unknown outcome is not retried.
        QCOMPARE(m_backend->requestsTo("PUT", rules.reopenPath).size(), 1);
    }

    void editsStayAndBuildOnEachOther_data() { addLines(); }

    // A saved edit shows at once and the next write carries it; nothing reloads.
    void editsStayAndBuildOnEachOther()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        m_backend->onJson("PUT", rules.updatePath, 200, kAccepted);
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        QVERIFY(awaitTask(editField(page, QStringLiteral("csm_name"), QStringLiteral("First"))));
        QCOMPARE(csmName(page), QStringLiteral("First"));
        QVERIFY(awaitTask(editField(page, QStringLiteral("csm_email"), QStringLiteral("a@b.in"))));
        const auto sent = m_backend->requestsTo("PUT", rules.updatePath);
        QCOMPARE(sent.size(), 2);
        const Json second = parseJson(sent.last().body);
        // The second write carries the first edit, so each write builds on the saved copy.
        QCOMPARE(QString::fromStdString(second["csm_name"].get<std::string>()), QStringLiteral("First"));
        QCOMPARE(QString::fromStdString(second["csm_email"].get<std::string>()), QStringLiteral("a@b.in"));
        QTest::qWait(100);
        // After 100 ms the closed list has still not been fetched: a saved edit does not reload
        // the claim.
        QCOMPARE(m_backend->requestsTo("GET", rules.closedListPath).size(), 0);
        QCOMPARE(page->closeCommentText()->text(), QStringLiteral(" paid to garage"));
    }

    void staleCopyComesFromTheClosedList_data() { addLines(); }

    void staleCopyComesFromTheClosedList()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        Json reloaded = closedClaimMap(rules, QStringLiteral("Meera"));
        Json other = reloaded;
        // A second claim, OD/8, comes first in the list, so the page must pick its claim by number
        // and not by position.
        other["claim_no"] = "OD/8";
        m_backend->onJson("GET", rules.closedListPath, 200, dumpJson(Json::array({other, reloaded})));
        m_backend->onJson("PUT", rules.updatePath, 200, kAccepted);
        ClosedClaimDetailScreen *page = open(rules, closedClaimMap(rules));
        markStale(page);
        QVERIFY(awaitTask(editField(page, QStringLiteral("csm_name"), QStringLiteral("After"))));
        // A stale page reads the closed list once before writing.
        QCOMPARE(m_backend->requestsTo("GET", rules.closedListPath).size(), 1);
        const Json sent = parseJson(m_backend->requestsTo("PUT", rules.updatePath).last().body);
        // The sent investigators come from the reloaded copy, Meera, while the claim number stays
        // OD/7 B.
        QCOMPARE(QString::fromStdString(sent["investigators"][0][0].get<std::string>()), QStringLiteral("Meera"));
        QCOMPARE(QString::fromStdString(sent["claim_no"].get<std::string>()), QStringLiteral("OD/7 B"));
        QCOMPARE(csmName(page), QStringLiteral("After"));
    }
    void commentsJoinFromTheCopyShownThen_data() { addLines(); }

    // The comments are made in their turn, from the copy shown then, so a
    // change of the copy before they join is in them.
    void commentsJoinFromTheCopyShownThen()
    {
        QFETCH(QString, line);
        const Line rules = lineNamed(line);
        // push without settling, so the later parts have not joined yet.
        ClosedClaimDetailScreen *page = push(rules, closedClaimMap(rules));
        QVERIFY(!page->findChild<ClaimDetailsCommentSection *>());
        const Json comment = Json::array({"2024-05-15", "Spot Tab", "Visit", "Ravi", "Met the driver"});
        // The comment is applied locally before the comments section exists; once the section
        // joins it must contain it.
        if (auto *motor = qobject_cast<MotorCloseClaimDetailScreen *>(page))
            motor->currentClaim()->applyLocally([&comment](MotorClaim &claim) { claim.comments = {comment}; });
        else
            qobject_cast<TPPCloseClaimDetailScreen *>(page)->currentClaim()->applyLocally(
                [&comment](TPPClaim &claim) { claim.comments = {comment}; });
        QVERIFY(settle_pages::settle());
        auto *comments = page->findChild<ClaimDetailsCommentSection *>();
        QVERIFY(comments);
        // One comment gives the label "1 entries", and its text shows in the comment column.
        QCOMPARE(comments->entriesLabel()->text(), QStringLiteral("1 entries"));
        QCOMPARE(comments->dataSource()->cellText(0, comments_section::SupportingDocumentsDataSource::CommentColumn),
                 QStringLiteral("Met the driver"));
    }

    void cardsComeInTheLinesOrder_data()
    {
        QTest::addColumn<QString>("line");
        // Each titled card: its title, its tint and the key of its first field.
        QTest::addColumn<QStringList>("cards");
        // Each entry is a card title, its tint as a lower-case hex name and its first field key,
        // or "-" for a card without a field table.
        QTest::newRow("motor") << "motor"
                               << QStringList{"Basic Information #f3f8ff claim_no",
                                              "CSM Information #f6f3ff csm_name",
                                              "Insured Vehicle Details #f1faf5 vehicle_make",
                                              "Driver Details #fff8ee driver_name",
                                              "Accident Details #fff3f3 date_of_loss",
                                              "Hospital Information #f2fbfb -",
                                              "(triggers) #fff6ec -"};
        QTest::newRow("tpp") << "tpp"
                             << QStringList{"Basic Information #e6f7f5 claim_no",
                                            "CSM Information #e6f7f5 csm_name",
                                            "Applicant Information #e6f7f5 applicant_name",
                                            "Hospital Information #e6f7f5 -",
                                            "Insured Information #e6f7f5 insured_name",
                                            "Driver Information #e6f7f5 driver_name",
                                            "Police and Case Details #e6f7f5 police_station",
                                            "(triggers) #fff3e0 -"};
    }

    // The cards of the column in the line's order, each holding its own
    // fields; "Add New Hospital" sits in the hospitals card's heading.
    void cardsComeInTheLinesOrder()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, cards);
        ClosedClaimDetailScreen *page = open(lineNamed(line), closedClaimMap(lineNamed(line)));
        auto *sections = page->findChild<LineClaimSectionsBase *>();
        QVERIFY(sections);
        QStringList shown;
        // Each column item is either a nested layout holding the card as its first widget or the
        // card itself; anything that is not a ContainerStyle is skipped.
        for (int i = 0; i < sections->layout()->count(); ++i) {
            // A card that joined in its turn stands in its own slot of the column.
            QLayoutItem *item = sections->layout()->itemAt(i);
            QLayout *slot = item->layout();
            QWidget *part = slot && slot->count() ? slot->itemAt(0)->widget() : item->widget();
            auto *card = qobject_cast<ContainerStyle *>(part);
            if (!card)
                continue;
            const QString name = card->accessibleName();
            // A card with no accessible name is listed as "(triggers)".
            const QString title = name.isEmpty() ? QStringLiteral("(triggers)") : name;
            const auto *table = card->findChild<ClaimFieldTable *>();
            const QString firstKey =
                table && !table->cells().isEmpty() ? table->cells().first().field : QStringLiteral("-");
            shown << title + QLatin1Char(' ') + card->options().color.name() + QLatin1Char(' ') + firstKey;
        }
        QCOMPARE(shown, cards);
        QWidget *holder = sections->addHospitalButton()->parentWidget();
        // Walks up from the button to the nearest card, which must be the hospitals card.
        while (holder && !qobject_cast<ContainerStyle *>(holder))
            holder = holder->parentWidget();
        QVERIFY(holder);
        QCOMPARE(holder->accessibleName(), QStringLiteral("Hospital Information"));
    }
};

QTEST_MAIN(TestLineCloseClaimDetail)
#include "tst_line_close_claim_detail.moc"
