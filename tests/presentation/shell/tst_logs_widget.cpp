#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "data/services/auth_service.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktop_notifier.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"
#include "presentation/cubits/state_holders.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/shell/logs_widget.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_session.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {
const QString kMotorLogs = QStringLiteral("/api/logs/motor");

class RecordingClipboard : public Clipboard {
public:
    void setText(const QString &text) override { copied.append(text); }
    QString text() const override { return copied.isEmpty() ? QString() : copied.constLast(); }
    QStringList copied;
};

Json row(const QString &claim, const QString &event, const QString &message, int size = 7)
{
    Json r = Json::array({toUtf8(claim), "07/03/2025", "14:30", toUtf8(event), toUtf8(message), "x", "Detail text"});
    while (static_cast<int>(r.size()) > size)
        r.erase(r.size() - 1);
    return r;
}

QByteArray logsBody(const Json &rows) { return dumpJson(Json{{"success", true}, {"logs", rows}}); }

// `count` "claim created" entries for claims `prefix`/000, `prefix`/001, ...
Json createdRows(const char *prefix, int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(row(QStringLiteral("%1/%2").arg(QLatin1String(prefix)).arg(i, 3, 10, QLatin1Char('0')),
                           "claim_created", "Claim created"));
    return rows;
}

// How the panel comes to be taller than a batch of cards.
enum class TallPanel { shownTall, madeTall, madeTallWhenFilled, shownAgainWhenFilled };

QString labelText(QWidget *card, const char *name)
{
    auto *label = card ? card->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

Q_DECLARE_METATYPE(TallPanel)

class TestLogsWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndRefreshFollowTheLine_data();
    void titleAndRefreshFollowTheLine();
    void listSearchAndClear();
    void aLongLogIsBuiltAsItIsScrolled();
    void everyEntryIsReachableOnATallPanel_data();
    void everyEntryIsReachableOnATallPanel();
    void aSearchFillsThePanelAgain();
    void rowCardsShowTimeDocumentAndDetail();
    void cardsFitThePanelWithTheirTime();
    void copyClaimNumber();
    void statesShowLoadingErrorAndEmpty();
    void closingThePanelClearsTheQuery();
    void findsTheBlocOfItsRoot();
    void extractIfCompletedDocument_data();
    void extractIfCompletedDocument();

private:
    LogsWidget *openPanel(ClaimTypes line);

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<OverlayHost> m_host;
    std::unique_ptr<LogsBloc> m_bloc;
    RecordingClipboard *m_clipboard = nullptr;
};

void TestLogsWidget::initTestCase()
{
    test_session::useTestPreferences(m_dir);
    DesktopNotifier::setInstance(std::make_shared<RecordingNotifier>());
}

void TestLogsWidget::init()
{
    m_backend = std::make_unique<FakeBackend>();
    test_session::pointAt(*m_backend);
    Clock::setIntervalScaleForTesting(0.001);
    for (const char *path : {"/api/logs/motor", "/api/logs/mact", "/api/logs/health"})
        m_backend->onJson(QStringLiteral("GET"), QString::fromLatin1(path), 200, logsBody(Json::array()));
    auto clipboard = std::make_unique<RecordingClipboard>();
    m_clipboard = clipboard.get();
    Clipboard::setInstance(std::move(clipboard));
    m_host = std::make_unique<OverlayHost>();
    m_host->resize(900, 700);
    m_bloc = std::make_unique<LogsBloc>();
}

void TestLogsWidget::cleanup()
{
    m_host.reset();
    m_bloc.reset();
    m_backend.reset();
    Clipboard::setInstance(nullptr);
    Clock::reset();
}

LogsWidget *TestLogsWidget::openPanel(ClaimTypes line)
{
    auto *panel = new LogsWidget(line, m_bloc.get());
    m_host->setContent(panel);
    m_host->show();
    return panel;
}

void TestLogsWidget::titleAndRefreshFollowTheLine_data()
{
    QTest::addColumn<ClaimTypes>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    QTest::newRow("tpp") << ClaimTypes::tpp << "MACT Logs" << "/api/logs/mact";
    QTest::newRow("health") << ClaimTypes::health << "Health Logs" << "/api/logs/health";
    QTest::newRow("motor") << ClaimTypes::motor << " Motor Logs" << "/api/logs/motor";
}

void TestLogsWidget::titleAndRefreshFollowTheLine()
{
    QFETCH(ClaimTypes, line);
    QFETCH(QString, title);
    QFETCH(QString, path);
    LogsWidget *panel = openPanel(line);
    QCOMPARE(panel->title(), title);
    QCOMPARE(panel->width(), LogsWidget::panelWidth);
    QCOMPARE(panel->refreshButton()->accessibleName(), QStringLiteral("Refresh Logs"));
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    QVERIFY(m_backend->waitForRequests(1));
    QCOMPARE(m_backend->lastRequest().path, path);
}

void TestLogsWidget::listSearchAndClear()
{
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200,
                      logsBody(Json::array({row("AB-1", "tab_completed", "Insured Tab completed"),
                                            row("CD-2", "claim_created", "Claim created"),
                                            row("xab-3", "tab_completed", "Spot Tab completed")})));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    QCOMPARE(panel->currentView(), QStringLiteral("list"));
    QCOMPARE(panel->cardCount(), 3);

    QCOMPARE(panel->searchField()->placeholderText(), QStringLiteral("Search id here.."));
    QTest::keyClicks(panel->searchField(), QStringLiteral("aB"));
    QCOMPARE(m_bloc->state().searchQuery, QStringLiteral("aB"));
    QCOMPARE(panel->cardCount(), 2);
    QCOMPARE(labelText(panel->card(0), "claimNumber"), QStringLiteral("AB-1"));
    QCOMPARE(labelText(panel->card(1), "claimNumber"), QStringLiteral("xab-3"));

    QTest::keyClicks(panel->searchField(), QStringLiteral("zz"));
    QCOMPARE(panel->currentView(), QStringLiteral("empty"));

    const int before = m_bloc->publishedCount();
    panel->clearAction()->trigger();
    QVERIFY(panel->searchField()->text().isEmpty());
    QCOMPARE(m_bloc->publishedCount(), before + 1);
    QCOMPARE(m_bloc->state().searchQuery, QString());
    QCOMPARE(panel->currentView(), QStringLiteral("list"));
    QCOMPARE(panel->cardCount(), 3);
}

void TestLogsWidget::rowCardsShowTimeDocumentAndDetail()
{
    m_backend->onJson(
        QStringLiteral("GET"), kMotorLogs, 200,
        logsBody(Json::array({
            row("R-1", "document_completed", "Document 'Final Report.pdf' uploaded and marked as completed"),
            row("R-2", "document_completed", "Discharge Summary status updated to RECIEVED"),
            row("R-3", "document_completed", "Discharge Summary status updated to received"),
            row("R-4", "tab_completed", "Insured Tab completed", 6),
            row("R-5", "claim_created", "Claim created"),
            Json::array({"R-6"}),
        })));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    QCOMPARE(panel->cardCount(), 6);

    QCOMPARE(labelText(panel->card(0), "entryTime"), QStringLiteral("07-03-2025 02:30 PM"));
    QCOMPARE(labelText(panel->card(0), "eventType"), QStringLiteral("document_completed"));
    QCOMPARE(labelText(panel->card(0), "documentName"), QStringLiteral(" : Final Report.pdf"));
    QCOMPARE(labelText(panel->card(0), "detail"), QStringLiteral("Detail text"));
    QCOMPARE(labelText(panel->card(1), "documentName"), QStringLiteral(" : Discharge Summary"));
    // "received" is not the backend's spelling: the event type stands alone.
    QCOMPARE(labelText(panel->card(2), "documentName"), QStringLiteral("<none>"));
    // Six elements: no detail line.
    QCOMPARE(labelText(panel->card(3), "detail"), QStringLiteral("<none>"));
    // Detail only for tab and document completions.
    QCOMPARE(labelText(panel->card(4), "detail"), QStringLiteral("<none>"));
    // A short row still gets a card, with empty texts and no time.
    QCOMPARE(labelText(panel->card(5), "claimNumber"), QStringLiteral("R-6"));
    QCOMPARE(labelText(panel->card(5), "entryTime"), QStringLiteral("N/A"));
    QCOMPARE(labelText(panel->card(5), "eventType"), QString());

    // The texts can be selected with the pointer.
    auto *event = panel->card(0)->findChild<QLabel *>(QStringLiteral("eventType"));
    QVERIFY(event->textInteractionFlags() & Qt::TextSelectableByMouse);
}

void TestLogsWidget::aLongLogIsBuiltAsItIsScrolled()
{
    constexpr int kRows = 150;
    const Json rows = createdRows("GEN", kRows);
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    // One batch when the list is shown; more as it fills the panel.
    QCOMPARE(panel->cardCount(), LogsWidget::cardBatch);
    auto *list = panel->findChild<QScrollArea *>();
    QVERIFY(list);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(panel->cardCount() < kRows);

    // A search that changes the rows builds one batch again, from the top.
    QTest::keyClicks(panel->searchField(), QStringLiteral("GEN/1"));
    QCOMPARE(panel->cardCount(), LogsWidget::cardBatch);
    QCOMPARE(labelText(panel->card(0), "claimNumber"), QStringLiteral("GEN/100"));
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);

    // Scrolled to the end again and again, the list reaches the last row.
    QScrollBar *bar = list->verticalScrollBar();
    for (int i = 0; i < kRows && panel->cardCount() < 50; ++i) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    QCOMPARE(panel->cardCount(), 50);
    QCOMPARE(labelText(panel->card(49), "claimNumber"), QStringLiteral("GEN/149"));

    // Closed with its window while a search is typed: the next panel starts
    // unfiltered, and the closing one draws nothing more.
    m_host.reset();
    QCOMPARE(m_bloc->state().searchQuery, QString());
}

void TestLogsWidget::everyEntryIsReachableOnATallPanel_data()
{
    QTest::addColumn<TallPanel>("road");
    QTest::newRow("shown on a tall screen") << TallPanel::shownTall;
    QTest::newRow("window made tall after it was shown") << TallPanel::madeTall;
    QTest::newRow("window made tall once the short panel was filled") << TallPanel::madeTallWhenFilled;
    QTest::newRow("window shown again after a longer log came while it was hidden") << TallPanel::shownAgainWhenFilled;
}

// A panel taller than a batch of cards (a 4K or portrait screen, a window
// maximised there) builds cards until they fill it and a panel's height
// beyond; scrolled to its end, every entry of the log can be reached. Also
// where nothing is left to run when the panel grows or is shown again.
void TestLogsWidget::everyEntryIsReachableOnATallPanel()
{
    QFETCH(TallPanel, road);
    constexpr int kRows = 200;
    const Json rows = createdRows("TALL", kRows);
    // A portrait 4K screen; made tall, the window starts short.
    const bool startsShort = road == TallPanel::madeTall || road == TallPanel::madeTallWhenFilled;
    m_host->resize(900, startsShort ? 500 : 3840);
    auto *panel = new LogsWidget(ClaimTypes::motor, m_bloc.get());
    m_host->setContent(panel);
    auto *list = panel->findChild<QScrollArea *>();
    QVERIFY(list);
    QScrollBar *bar = list->verticalScrollBar();
    if (road == TallPanel::shownAgainWhenFilled) {
        // A short log first: the list takes its place in the panel, and
        // shown again at that size it is not resized.
        m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200,
                          logsBody(Json::array({row(QStringLiteral("SHORT/1"), "claim_created", "Claim created")})));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
        QVERIFY(list->isVisible());
        // The long log comes while the window is hidden: the first batch is
        // built, and what it posted has found no panel shown.
        m_host->hide();
        m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
        awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
        QCoreApplication::processEvents();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    } else {
        m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    }
    if (road == TallPanel::madeTall) {
        // Filled at its first height, then made taller.
        QTRY_VERIFY(bar->maximum() > 0);
        m_host->resize(900, 3840);
    } else if (road == TallPanel::madeTallWhenFilled) {
        // Filled and a panel beyond at its first height, with nothing
        // posted left to run: only the new height asks for more.
        QTRY_VERIFY(bar->maximum() >= list->viewport()->height());
        QCoreApplication::processEvents();
        m_host->resize(900, 3840);
    }
    QTRY_VERIFY(list->viewport()->height() > 3000);
    // Filled and a panel beyond: the scroll bar says there is more.
    QTRY_VERIFY2(bar->maximum() >= list->viewport()->height(),
                 qPrintable(QStringLiteral("%1 cards reach %2 below a view of %3")
                                .arg(panel->cardCount())
                                .arg(bar->maximum())
                                .arg(list->viewport()->height())));
    QVERIFY(panel->cardCount() < kRows);

    for (int i = 0; i < kRows && panel->cardCount() < kRows; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(1);
    }
    QCOMPARE(panel->cardCount(), kRows);
    QCOMPARE(labelText(panel->card(kRows - 1), "claimNumber"), QStringLiteral("TALL/199"));
    // Scrolled to its end, the last entry shows in the panel.
    QTRY_VERIFY([&] {
        bar->setValue(bar->maximum());
        QWidget *last = panel->card(kRows - 1);
        const QRect inView(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
        return list->viewport()->rect().contains(inView);
    }());
}

// A search on a settled panel: its matches fill the panel and a panel's
// height beyond as the whole log did. Judged by the cards built for them,
// not by the scroll bar, which until the next layout still measures the
// cards the search took away.
void TestLogsWidget::aSearchFillsThePanelAgain()
{
    constexpr int kRows = 200;
    const Json rows = createdRows("FIND", kRows);
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    auto *list = panel->findChild<QScrollArea *>();
    QVERIFY(list);
    QScrollBar *bar = list->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() >= list->viewport()->height());

    // A batch of cards fills a panel and a half: the matches' first batch
    // fills the view but does not reach a panel beyond it.
    const int cardHeight = panel->card(0)->heightForWidth(panel->card(0)->width());
    const int view = LogsWidget::cardBatch * cardHeight * 2 / 3;
    m_host->resize(m_host->width(), m_host->height() - list->viewport()->height() + view);
    QTRY_COMPARE(list->viewport()->height(), view);
    // Nothing left to run: every card built is shown, the scroll area has
    // laid them all out, and they reach a panel's height below the view.
    QTRY_VERIFY([&] {
        const int height = list->widget()->heightForWidth(list->viewport()->width());
        return panel->card(panel->cardCount() - 1)->isVisible() && bar->maximum() + view == height
               && height >= bar->value() + 2 * view;
    }());
    QCoreApplication::processEvents();

    QTest::keyClicks(panel->searchField(), QStringLiteral("FIND/1"));
    QCOMPARE(labelText(panel->card(0), "claimNumber"), QStringLiteral("FIND/100"));
    // Read from the cards as laid out: the scroll bar may still have the old range.
    const auto reach = [&] { return panel->card(panel->cardCount() - 1)->geometry().bottom() + 1; };
    QTRY_VERIFY2(reach() >= 2 * view, qPrintable(QStringLiteral("%1 cards reach %2 in a view of %3")
                                                    .arg(panel->cardCount())
                                                    .arg(reach())
                                                    .arg(view)));
    QVERIFY(panel->cardCount() < 100);
}

void TestLogsWidget::cardsFitThePanelWithTheirTime()
{
    // Enough rows for a scroll bar, with the longest texts the backend sends.
    Json rows = Json::array();
    for (int i = 0; i < 12; ++i) {
        rows.push_back(row(QStringLiteral("MACT/2026/HYD/00012%1").arg(i), "investigator_reassigned",
                           "Document 'Investigation_Report_Final_Version_2_signed.pdf' uploaded and marked as completed"));
    }
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200, logsBody(rows));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    QTRY_VERIFY(panel->cardCount() > 0);
    auto *list = panel->findChild<QScrollArea *>();
    QVERIFY(list);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    QCoreApplication::processEvents();
    const QRect visible = list->viewport()->rect();
    for (int i = 0; i < panel->cardCount(); ++i) {
        QWidget *card = panel->card(i);
        const QRect cardRect(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
        QVERIFY2(cardRect.right() <= visible.right(), qPrintable(QStringLiteral("card %1 ends at %2 of %3")
                                                                  .arg(i).arg(cardRect.right()).arg(visible.right())));
        auto *time = card->findChild<QLabel *>(QStringLiteral("entryTime"));
        QVERIFY(time);
        const QRect timeRect(time->mapTo(list->viewport(), QPoint(0, 0)), time->size());
        QVERIFY(timeRect.right() <= visible.right());
        QVERIFY(time->width() >= time->sizeHint().width());
    }
}

void TestLogsWidget::copyClaimNumber()
{
    m_backend->onJson(QStringLiteral("GET"), kMotorLogs, 200,
                      logsBody(Json::array({row("CP-9", "tab_completed", "x"), row("", "tab_completed", "x")})));
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));

    auto *copy = panel->card(0)->findChild<QToolButton *>(QStringLiteral("copyClaimNumber"));
    QVERIFY(copy);
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copy claim number"));
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(m_clipboard->copied, QStringList({"CP-9"}));
    QVERIFY(m_host->currentMessageBar());
    QCOMPARE(m_host->currentMessageBar()->text(), QStringLiteral("Copied: CP-9"));
    // The confirmation goes after a second.
    QTRY_VERIFY_WITH_TIMEOUT(!m_host->currentMessageBar() || !m_host->currentMessageBar()->isVisible(), 3000);

    // An empty claim number copies nothing.
    QTest::mouseClick(panel->card(1)->findChild<QToolButton *>(QStringLiteral("copyClaimNumber")), Qt::LeftButton);
    QCOMPARE(m_clipboard->copied.size(), 1);
}

void TestLogsWidget::statesShowLoadingErrorAndEmpty()
{
    LogsWidget *panel = openPanel(ClaimTypes::motor);
    awaitTask(m_bloc->fetchLogs(ClaimTypes::motor));
    QCOMPARE(panel->currentView(), QStringLiteral("empty"));
    bool found = false;
    for (QLabel *label : panel->findChildren<QLabel *>())
        found = found || (label->text() == QStringLiteral("No logs available") && label->isVisible());
    QVERIFY(found);

    FakeBackend::Response slow = FakeBackend::Response::json(500, R"({"error":"down"})");
    slow.delay = std::chrono::milliseconds(300);
    m_backend->on(QStringLiteral("GET"), kMotorLogs, slow);
    auto fetch = m_bloc->fetchLogs(ClaimTypes::motor);
    QCOMPARE(panel->currentView(), QStringLiteral("loading"));
    awaitTask(std::move(fetch));
    QCOMPARE(panel->currentView(), QStringLiteral("error"));
    QCOMPARE(panel->errorText(), QStringLiteral("Exception: Failed to fetch Motor logs: 500"));
    // The search box stays usable under an error.
    QVERIFY(panel->searchField()->isEnabled());
    QTest::keyClicks(panel->searchField(), QStringLiteral("A"));
    QCOMPARE(m_bloc->state().searchQuery, QStringLiteral("A"));
}

void TestLogsWidget::closingThePanelClearsTheQuery()
{
    LogsWidget *panel = openPanel(ClaimTypes::health);
    QTest::keyClicks(panel->searchField(), QStringLiteral("HC"));
    QCOMPARE(m_bloc->state().searchQuery, QStringLiteral("HC"));
    delete m_host->setContent(nullptr);
    QCOMPARE(m_bloc->state().searchQuery, QString());
}

void TestLogsWidget::findsTheBlocOfItsRoot()
{
    Navigator navigator;
    StateHolders holders;
    AppScope scope(navigator, holders, {});
    auto *root = new QWidget;
    AppScope::attach(root, &scope);
    m_host->setContent(root);
    auto *panel = new LogsWidget(ClaimTypes::tpp);
    QVERIFY(!panel->bloc());
    panel->setParent(root);
    QVERIFY(panel->bloc());
    QCOMPARE(panel->bloc(), holders.find<LogsBloc>());
    delete m_host->setContent(nullptr);
}

void TestLogsWidget::extractIfCompletedDocument_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::newRow("uploaded") << "Document 'Final Report.pdf' uploaded and marked as completed" << "Final Report.pdf";
    QTest::newRow("uploaded, other case and blanks") << "  document 'A.pdf'   UPLOADED and marked as Completed "
                                                     << "A.pdf";
    QTest::newRow("received") << "Discharge Summary status updated to Recieved" << "Discharge Summary";
    QTest::newRow("received in capitals") << "Discharge Summary STATUS UPDATED TO RECIEVED" << "Discharge Summary";
    QTest::newRow("shortest match") << "Bill status updated to status updated to Recieved"
                                    << "Bill status updated to";
    QTest::newRow("correct spelling does not match") << "Discharge Summary status updated to received" << "<none>";
    QTest::newRow("empty quotes") << "Document '' uploaded and marked as completed" << "<none>";
    QTest::newRow("other message") << "Claim created" << "<none>";
}

void TestLogsWidget::extractIfCompletedDocument()
{
    QFETCH(QString, message);
    QFETCH(QString, name);
    QCOMPARE(LogsWidget::extractIfCompletedDocument(message).value_or(QStringLiteral("<none>")), name);
    QVERIFY(!LogsWidget::extractIfCompletedDocument(std::nullopt));
}

QTEST_MAIN(TestLogsWidget)
#include "tst_logs_widget.moc"
