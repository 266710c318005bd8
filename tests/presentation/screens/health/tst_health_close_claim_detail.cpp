/*
 * Qt Test cases for the health closed-claim detail screen, run inside a fixture window backed by a
 * fake backend. Each test starts a signed-in session in init, pushes the screen by route name with
 * a claim built from one fixed map, then drives widgets and checks the requests the fake backend
 * recorded. Data-driven cases cover close-comment parsing, result colours per line and the shown
 * close details. The other cases cover reopen-dialog checks, the reopen request and the navigation
 * after it, and edits written as whole records, including a stale copy reloaded from the closed
 * list.
 */
#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/health/health_close_claim_detail_screen.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/ui_harness.h"
#include "presentation/screens/claim_page_test_support.h"
#include "presentation/screens/closed_page_test_support.h"
#include "presentation/widgets/claim/health_documents_section.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/test_shard.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using claim_page_test::fieldText;
using claim_page_test::typeInto;

namespace {
// Reopen endpoint; the tests give it the claim number and comment as query values with an empty
// body.
const QString kReopen = QStringLiteral("/api/reopen-claim-health");
const QString kUpdate = QStringLiteral("/api/update-form-health");
// Success body returned for update writes in the edit tests.
const QByteArray kAccepted = R"({"success": true, "message": "Form updated successfully"})";

// Only comment, result and date vary. The claim number holds a slash and a space, so the reopen
// query must encode both. The single investigator row starts with the name, which the stale-copy
// test swaps and then reads back at index 0.
Json closedClaimMap(const QString &comment, const QString &result, const QString &date)
{
    return Json{{"claim_no", "HC/9 A"},          {"claim_of", "HEALTH"},       {"company", "Acko"},
                {"case_type", "Cashless"},        {"case_open", false},          {"case_result", result.toStdString()},
                {"case_close_date", date.toStdString()},
                {"case_close__comments", comment.toStdString()},
                {"investigators", Json::array({Json::array({"Ravi", "Hospital Tab", "", "", "active"})})},
                {"csm_name", "Old"}};
}

// With the default comment the screen shows " paid in full", keeping the space after the
// separator, as checked at the end of the edit test.
HealthClaim closedClaim(const QString &comment = QStringLiteral("Payable // paid in full"),
                        const QString &result = QStringLiteral("Payable"),
                        const QString &date = QStringLiteral("05/01/2026"))
{
    return HealthClaim::fromMap(closedClaimMap(comment, result, date));
}

} // namespace

// Each test gets a fresh session because init starts the fixture and cleanup stops it.
class TestHealthCloseClaimDetail : public QObject {
    Q_OBJECT

    closed_page_test::Window m_fixture;
    // Borrowed from the fixture and refreshed in every init, so the pointer is valid only between
    // init and cleanup.
    FakeBackend *m_backend = nullptr;
    MainWindow *m_window = nullptr;

    Navigator &navigator() const { return m_fixture.navigator(); }
    QString barText() const { return m_fixture.barText(); }
    // Passes the claim under the "claim" key. The cast yields null if the route builds another
    // screen type, which callers check with QVERIFY.
    HealthCloseClaimDetailScreen *open(const HealthClaim &claim = closedClaim())
    {
        QVariantMap arguments{{QStringLiteral("claim"), QVariant::fromValue(claim)}};
        return qobject_cast<HealthCloseClaimDetailScreen *>(
            navigator().pushNamed(QStringLiteral("/health_close_claim_detail"), arguments));
    }
    // The fixture opens the reopen dialog for the given screen; a second call after cancel opens a
    // new one.
    ReopenClaimDialog *openDialog(HealthCloseClaimDetailScreen *screen) { return m_fixture.openReopenDialog(screen); }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so runs stay out of the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The last argument is the session token; reopenThenBackGoesHome expects it as "Bearer
        // tok-closed".
        m_fixture.start(QStringLiteral("manager.health"), QStringLiteral("manager health"), QStringLiteral("tok-closed"));
        m_backend = m_fixture.backend.get();
        m_window = m_fixture.window.get();
        // Every test gets an empty list for the health logs request.
        m_backend->onJson("GET", "/api/logs/health", 200, "[]");
    }

    void cleanup() { m_fixture.stop(); }

    // Worked cases: everything after the first "//" is kept with its leading blank, so "Payable //
    // a // b" gives " a // b". Text without "//" comes back whole, and a trailing "//" gives "".
    void parseComments_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("result and comment, blank kept") << "Payable // paid" << " paid";
        QTest::newRow("second // kept") << "Payable // a // b" << " a // b";
        QTest::newRow("result only") << "Withdrawn" << "Withdrawn";
        QTest::newRow("N/A") << "N/A" << "N/A";
        QTest::newRow("ends with //") << "Payable //" << "";
    }

    void parseComments()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // Static parser, so no screen is opened.
        QCOMPARE(ClosedClaimDetailScreen::parseCaseCloseComments(stored), shown);
    }

    // Rows show that a result's colour depends on the line. Withdrawn is purple for health but
    // grey for motor, while results not listed for a line, including empty, are grey.
    void resultColours_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QColor>("colour");
        const QColor grey = QColor::fromRgba(0xFF9E9E9E);
        QTest::newRow("health Withdrawn purple") << "health" << "Withdrawn" << QColor::fromRgba(0xFF9C27B0);
        QTest::newRow("health Payable grey") << "health" << "Payable" << grey;
        QTest::newRow("health Repudiation grey") << "health" << "Repudiation" << grey;
        QTest::newRow("health APPROVED green") << "health" << "APPROVED" << QColor::fromRgba(0xFF4CAF50);
        QTest::newRow("health empty grey") << "health" << "" << grey;
        QTest::newRow("motor Total Loss red") << "motor" << "Total Loss" << QColor::fromRgba(0xFFF44336);
        QTest::newRow("motor withdrawn grey") << "motor" << "Withdrawn" << grey;
        QTest::newRow("tpp PAYABLE green") << "tpp" << "PAYABLE" << QColor::fromRgba(0xFF4CAF50);
        QTest::newRow("tpp Loss Minimization grey") << "tpp" << "Loss Minimization" << grey;
    }

    void resultColours()
    {
        QFETCH(QString, line);
        QFETCH(QString, result);
        QFETCH(QColor, colour);
        // Any line other than motor or tpp uses the health rules.
        const ClosedClaimRules rules = line == QLatin1String("motor") ? ClosedClaimRules::motor()
                                       : line == QLatin1String("tpp") ? ClosedClaimRules::tpp()
                                                                      : ClosedClaimRules::health();
        QCOMPARE(rules.colourOf(result), colour);
    }

    void closeDetails_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shownComment");
        QTest::addColumn<QString>("shownResult");
        QTest::addColumn<QString>("shownDate");
        QTest::newRow("all there") << "Payable // paid" << "Payable" << "05/01/2026" << " paid" << "Payable"
                                   << "05/01/2026";
        // Empty stored values fall back to "No close comment available" for the comment and "N/A"
        // for result and date.
        QTest::newRow("nothing there") << "" << "" << "" << "No close comment available" << "N/A" << "N/A";
    }

    void closeDetails()
    {
        QFETCH(QString, comment);
        QFETCH(QString, result);
        QFETCH(QString, date);
        QFETCH(QString, shownComment);
        QFETCH(QString, shownResult);
        QFETCH(QString, shownDate);
        HealthCloseClaimDetailScreen *screen = open(closedClaim(comment, result, date));
        QVERIFY(screen);
        QCOMPARE(screen->closeCommentText()->text(), shownComment);
        QCOMPARE(screen->caseResultText()->text(), shownResult);
        QCOMPARE(screen->closeDateText()->text(), shownDate);
        // Polishing applies the style first, so the palette read next holds the colour the screen
        // set.
        screen->caseResultText()->ensurePolished();
        QCOMPARE(screen->caseResultText()->palette().color(QPalette::WindowText),
                 screen->rules().colourOf(result));
        // The page's documents ask for this claim's files.
        QTRY_COMPARE(m_backend->requestsTo("GET", "/api/get-uploaded-files-list").size(), 1);
        // The claim number is sent as-is, slash and space included, in the claim_number query
        // value.
        QCOMPARE(m_backend->requestsTo("GET", "/api/get-uploaded-files-list").first().queryValue("claim_number"),
                 QStringLiteral("HC/9 A"));
    }

    void reopenChecks_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("numberError");
        QTest::addColumn<QString>("commentError");
        // Whitespace-only input counts as empty. The number must match exactly, so a trailing
        // blank or other letter case is refused without any request.
        QTest::newRow("blank") << "  " << "" << "This field is required" << "This field is required";
        QTest::newRow("trailing blank") << "HC/9 A " << "ok" << "Claim number does not match" << "";
        QTest::newRow("other case") << "hc/9 a" << "ok" << "Claim number does not match" << "";
        QTest::newRow("blank comment") << "HC/9 A" << "   " << "" << "This field is required";
    }

    void reopenChecks()
    {
        QFETCH(QString, number);
        QFETCH(QString, comment);
        QFETCH(QString, numberError);
        QFETCH(QString, commentError);
        HealthCloseClaimDetailScreen *screen = open();
        ReopenClaimDialog *dialog = openDialog(screen);
        QVERIFY(dialog);
        typeInto(dialog->numberField(), number);
        typeInto(dialog->commentField(), comment);
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QCOMPARE(dialog->numberField()->shownError().value_or(QString()), numberError);
        QCOMPARE(dialog->commentField()->shownError().value_or(QString()), commentError);
        // The short wait gives any stray request time to reach the fake backend before asserting
        // none was sent.
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo("PUT", kReopen).size(), 0);
    }

    // Cancel keeps the typed comment for the next dialog but clears the claim number.
    void commentKeptAfterCancel()
    {
        HealthCloseClaimDetailScreen *screen = open();
        ReopenClaimDialog *dialog = openDialog(screen);
        typeInto(dialog->numberField(), QStringLiteral("HC/9 A"));
        typeInto(dialog->commentField(), QStringLiteral("New evidence"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Waits until the overlay has removed the dialog, so the next open builds a new one.
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ReopenClaimDialog *>());
        dialog = openDialog(screen);
        QCOMPARE(fieldText(dialog->commentField()), QStringLiteral("New evidence"));
        QCOMPARE(fieldText(dialog->numberField()), QString());
    }

    // The closed cases open in the dialog's place; their back arrow goes to
    // the line's home as the only route, so the page that showed the claim
    // closed is gone. Until then no write from it sends the closed claim.
    void reopenThenBackGoesHome()
    {
        FakeBackend::Response slow = FakeBackend::Response::json(200, R"({"success": true, "message": "Reopened"})");
        // The delay keeps the reopen request in flight long enough to see the disabled button.
        slow.delay = std::chrono::milliseconds(200);
        m_backend->on("PUT", kReopen, slow);
        m_backend->onJson("GET", "/api/fetch-close-health", 200, "[]");
        // The update endpoint is stubbed so that a write, if sent, would succeed and be recorded;
        // the test expects none.
        m_backend->onJson("PUT", kUpdate, 200, kAccepted);
        QPointer<HealthCloseClaimDetailScreen> screen = open();
        // Depth before reopening, used to show that exactly one route was pushed above the detail
        // page.
        const int depth = navigator().depth();
        ReopenClaimDialog *dialog = openDialog(screen);
        typeInto(dialog->numberField(), QStringLiteral("HC/9 A"));
        typeInto(dialog->commentField(), QStringLiteral("New evidence & more"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        // One request per reopen: the button waits for the answer.
        QVERIFY(!dialog->reopenButton()->isEnabled());
        QTRY_COMPARE(navigator().currentRoute().name, QStringLiteral("/health_closed_cases"));
        QCOMPARE(navigator().currentRoute().arguments.value("isHealth").toBool(), true);
        QTRY_VERIFY(!m_window->overlayHost()->findChild<ReopenClaimDialog *>());
        const auto sent = m_backend->requestsTo("PUT", kReopen);
        QCOMPARE(sent.size(), 1);
        // Worked encoding: "/" becomes %2F, spaces become + and "&" becomes %26, so the comment
        // cannot split into another query value.
        QCOMPARE(sent.first().rawQuery, QStringLiteral("form_id=HC%2F9+A&reopen_comments=New+evidence+%26+more"));
        QVERIFY(sent.first().body.isEmpty());
        QCOMPARE(sent.first().header("Authorization"), QStringLiteral("Bearer tok-closed"));
        // The dialog lives in the overlay, not the navigator, so the only added route is the
        // closed-cases page.
        QCOMPARE(navigator().depth(), depth + 1);

        // The page below still holds the claim as closed: an edit from it is not sent.
        QVERIFY(screen);
        // The detail page still exists below and still has the claim as closed; its edit task
        // reports failure and sends no PUT.
        QVERIFY(!awaitTask(screen->sections()->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("Late"))));
        QCOMPARE(m_backend->requestsTo("PUT", kUpdate).size(), 0);

        // The back arrow is taken from the shared layout of the page now on top.
        auto *frame = navigator().currentScreen()->findChild<SharedLayout *>();
        QVERIFY(frame);
        QToolButton *back = frame->backButton();
        QTRY_VERIFY(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE(navigator().currentRoute().name, QStringLiteral("/health_home"));
        // Back clears the stack down to the health home as the single route.
        QCOMPARE(navigator().depth(), 1);
        // The QPointer turns null once the detail page below is destroyed.
        QTRY_VERIFY(!screen);
    }

    // A refused reopen shows the server message after "Failed to reopen claim: " in the failure
    // colour. It keeps the dialog open, enables the button again and pushes no route.
    void refusedReopenStaysOpenInRed()
    {
        m_backend->onJson("PUT", kReopen, 403, R"({"success": false, "message": "Only managers may reopen"})");
        HealthCloseClaimDetailScreen *screen = open();
        const int depth = navigator().depth();
        ReopenClaimDialog *dialog = openDialog(screen);
        typeInto(dialog->numberField(), QStringLiteral("HC/9 A"));
        typeInto(dialog->commentField(), QStringLiteral("again"));
        QTest::mouseClick(dialog->reopenButton(), Qt::LeftButton);
        QTRY_COMPARE(barText(), QStringLiteral("Failed to reopen claim: Only managers may reopen"));
        QCOMPARE(m_window->overlayHost()->currentMessageBar()->background(), MessageBar::colorOf(MessageKind::failure));
        QVERIFY(m_window->overlayHost()->findChild<ReopenClaimDialog *>());
        QTRY_VERIFY(dialog->reopenButton()->isEnabled());
        QCOMPARE(navigator().depth(), depth);
    }

    // Edits show at once and a later one carries the earlier one; the page
    // never reloads for them.
    void editsStayAndBuildOnEachOther()
    {
        // Both edits are answered with success.
        m_backend->onJson("PUT", kUpdate, 200, kAccepted);
        HealthCloseClaimDetailScreen *screen = open();
        QVERIFY(awaitTask(screen->sections()->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("First"))));
        // The screen's claim holds the new value as soon as the task finishes.
        QCOMPARE(screen->claim().csm_name, QStringLiteral("First"));
        QVERIFY(awaitTask(screen->sections()->updateBasicField(QStringLiteral("csm_no"), QStringLiteral("98"))));
        const auto sent = m_backend->requestsTo("PUT", kUpdate);
        QCOMPARE(sent.size(), 2);
        // The second write sends the whole record, so it still carries the first edit's csm_name.
        const Json second = parseJson(sent.last().body);
        QCOMPARE(QString::fromStdString(second["csm_name"].get<std::string>()), QStringLiteral("First"));
        QCOMPARE(screen->claim().csm_no, QStringLiteral("98"));
        // The wait gives a reload time to happen; none may be requested, and the close comment
        // stays as opened.
        QTest::qWait(100);
        QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-close-health").size(), 0);
        QCOMPARE(screen->closeCommentText()->text(), QStringLiteral(" paid in full"));
    }

    // After a reassignment the copy is taken again from the closed list by
    // number before the next whole-record write.
    void staleCopyComesFromTheClosedList()
    {
        // The reloaded copy differs from the opened claim only in its investigator, so the sent
        // body shows which copy was used.
        Json reloaded = closedClaimMap(QStringLiteral("Payable // paid in full"), QStringLiteral("Payable"),
                                       QStringLiteral("05/01/2026"));
        reloaded["investigators"] = Json::array({Json::array({"Meera", "Hospital Tab", "", "", "active"})});
        // A second entry with another number comes first in the list, so the lookup must match by
        // claim number, not take the first row.
        Json other = reloaded;
        other["claim_no"] = "HC/10";
        m_backend->onJson("GET", "/api/fetch-close-health", 200, dumpJson(Json::array({other, reloaded})));
        m_backend->onJson("PUT", kUpdate, 200, kAccepted);
        HealthCloseClaimDetailScreen *screen = open();
        // Marking the copy stale makes the next whole-record write fetch the closed list before
        // sending.
        screen->currentClaim()->markStale();
        QVERIFY(awaitTask(screen->sections()->updateBasicField(QStringLiteral("csm_name"), QStringLiteral("After"))));
        // One fetch for one write.
        QCOMPARE(m_backend->requestsTo("GET", "/api/fetch-close-health").size(), 1);
        const Json sent = parseJson(m_backend->requestsTo("PUT", kUpdate).last().body);
        // The sent record has the reloaded investigator and the opened claim's number, with the
        // edit applied on top.
        QCOMPARE(QString::fromStdString(sent["investigators"][0][0].get<std::string>()), QStringLiteral("Meera"));
        QCOMPARE(QString::fromStdString(sent["claim_no"].get<std::string>()), QStringLiteral("HC/9 A"));
        QCOMPARE(screen->claim().csm_name, QStringLiteral("After"));
    }
};

VELMO_SHARDED_MAIN(TestHealthCloseClaimDetail)
#include "tst_health_close_claim_detail.moc"
