#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/screens/closed_page_test_support.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/screens/health/health_claim_detail_screen.h"
#include "presentation/screens/health/health_close_claim_detail_screen.h"
#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"
#include "presentation/screens/motor/motor_claim_detail_screen.h"
#include "presentation/screens/motor/motor_close_claim_detail_screen.h"
#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"
#include "presentation/screens/tpp/tpp_close_claim_detail_screen.h"
#include "presentation/shell/app_side_bar.h"
#include "presentation/widgets/claim/appointments_table.h"
#include "presentation/widgets/claim/case_documents_section.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"
#include "presentation/widgets/claim/claim_triggers_panel.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/forms/searchable_dropdown.h"
#include "support/await.h"
#include "support/settle_pages.h"
#include "support/test_shard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// A claim page is built in turns, as the app builds it: its top in the
// click, its lower parts in the turns after. What the user reaches by the
// keyboard and what each part shows is what the same page built whole shows.
namespace {

const char *kRavi = R"([["Ravi", "Spot", "01/01/2026", "10:00", "active"]])";
// Appointment rows as the app reads them: [date, time, contact, ...].
const char *kOpened = R"([["12/05/2024", "14:30", "Asha", "98200", "Pune", "Spot", "Booked"]])";
const char *kLater = R"([["13/05/2024", "09:00", "Mohan", "98300", "Thane", "Garage", "Booked"]])";
const char *kHospital = R"([["City Hospital", "MG Road", "Pune"]])";
const char *kOtherHospitals = R"([["Apollo", "Ring Road", "Pune"], ["Ruby Hall", "Station Road", "Pune"]])";

Json claimMap(const QString &line, bool open)
{
    Json map = Json::parse(R"({"company": "Acko", "case_type": "Injury", "csm_name": "Old", "insured_name": "Ira",
                               "triggers": [["Seat belt", "", "10:00", "Pending", "Admin", ""]]})");
    map["investigators"] = Json::parse(kRavi);
    map["appointments"] = Json::parse(kOpened);
    map["hospitals"] = Json::parse(kHospital);
    // A history longer than the comments grid shows at once.
    Json comments = Json::array();
    for (int i = 0; i < 30; ++i)
        comments.push_back(Json::array({"01/01/2026 10:00", "Spot", "Visit", "Ravi", "Note " + std::to_string(i)}));
    map["comments"] = comments;
    map["case_open"] = open;
    const std::string number = (line + (open ? QStringLiteral("/1") : QStringLiteral("/2"))).toStdString();
    map["_id"] = number;
    map["claim_no"] = number;
    map["claim_of"] = line == QLatin1String("health") ? "HEALTH" : line == QLatin1String("motor") ? "OD" : "MACT";
    if (!open) {
        map["case_result"] = "Settled";
        map["case_close__comments"] = "Settled // paid";
    }
    return map;
}

QByteArray listOf(const QString &line, bool open) { return dumpJson(Json::array({claimMap(line, open)})); }

ClaimRows rowsOf(const char *json) { return RowCells::rowsFrom(std::make_unique<Json>(Json::parse(json)).get()); }

// Every widget of the window's focus chain, in its order: also those that
// take no focus, give it to another, or are hidden until a filter shows them.
QList<QWidget *> focusChain(QWidget *window)
{
    QList<QWidget *> chain;
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        chain << w;
    return chain;
}

QString describe(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return QStringLiteral("%1 %2 [%3] [%4]")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->accessibleName(),
             button ? button->text() : w->toolTip());
}

QStringList described(const QList<QWidget *> &widgets)
{
    QStringList texts;
    for (const QWidget *w : widgets)
        texts << describe(w);
    return texts;
}

bool inSideBar(const QWidget *w)
{
    for (const QWidget *at = w; at; at = at->parentWidget()) {
        if (qobject_cast<const AppSideBar *>(at))
            return true;
    }
    return false;
}

// The widgets of `screen` that stand after the first of its side bar in
// the window's focus chain, described.
QStringList afterTheSideBar(QWidget *window, const QWidget *screen)
{
    const QList<QWidget *> chain = focusChain(window);
    qsizetype firstOfSideBar = -1;
    QList<QWidget *> after;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (!screen->isAncestorOf(chain[i]))
            continue;
        if (inSideBar(chain[i])) {
            if (firstOfSideBar < 0)
                firstOfSideBar = i;
        } else if (firstOfSideBar >= 0) {
            after << chain[i];
        }
    }
    return firstOfSideBar < 0 ? QStringList{QStringLiteral("(no side bar)")} : described(after);
}

bool isQuiet(const QWidget *screen)
{
    const auto files = screen->findChildren<CaseDocumentsSection *>();
    const auto people = screen->findChildren<ClaimInvestigatorsPanel *>();
    return std::none_of(files.begin(), files.end(), [](auto *section) { return section->isLoading(); })
           && std::none_of(people.begin(), people.end(), [](auto *panel) { return panel->isLoading(); });
}

enum class Road { whole, inTurns, covered };

} // namespace

Q_DECLARE_METATYPE(Road)

class TestClaimPageTurns : public QObject {
    Q_OBJECT

    closed_page_test::Window m_fixture;
    FakeBackend *m_backend = nullptr;

    Navigator &navigator() const { return m_fixture.navigator(); }
    AppScope &scope() const { return m_fixture.window->root()->scope(); }
    ClaimsCubit &store() const { return scope().holder<ClaimsCubit>(); }

    // Opens the line's claim page as the app does: an open claim's page is
    // built inside its new page, a closed one's pushed.
    QWidget *open(const QString &line, bool openClaim)
    {
        QWidget *screen = nullptr;
        const QString number = line + (openClaim ? QStringLiteral("/1") : QStringLiteral("/2"));
        if (line == QLatin1String("health")) {
            if (openClaim) {
                const HealthClaim claim = *store().getHealthClaimById(number);
                navigator().pushBuilt([&](QWidget *page) { return screen = new HealthClaimDetailScreen(scope(), claim, {}, page); });
            } else {
                navigator().push(screen = new HealthCloseClaimDetailScreen(scope(), *store().getClosedHealthClaimById(number)));
            }
        } else if (line == QLatin1String("motor")) {
            if (openClaim) {
                const MotorClaim claim = *store().getMotorClaimById(number);
                navigator().pushBuilt([&](QWidget *page) { return screen = new MotorClaimDetailScreen(scope(), claim, {}, page); });
            } else {
                navigator().push(screen = new MotorCloseClaimDetailScreen(scope(), *store().getClosedMotorClaimById(number)));
            }
        } else if (openClaim) {
            const TPPClaim claim = *store().getTPPClaimById(number);
            navigator().pushBuilt([&](QWidget *page) { return screen = new TPPClaimDetailScreen(scope(), claim, {}, page); });
        } else {
            navigator().push(screen = new TPPCloseClaimDetailScreen(scope(), *store().getClosedTPPClaimById(number)));
        }
        return screen;
    }

    bool back(QWidget *screen)
    {
        QPointer<QWidget> left(screen);
        navigator().pop();
        return QTest::qWaitFor([&left] { return left.isNull(); }, kWaitBoundMs) && settle_pages::settle();
    }

    static void addPages()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("openClaim");
        for (const char *line : {"health", "motor", "tpp"}) {
            QTest::addRow("%s open", line) << QString::fromLatin1(line) << true;
            QTest::addRow("%s closed", line) << QString::fromLatin1(line) << false;
        }
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fixture.start(QStringLiteral("admin"), QStringLiteral("Admin"), QStringLiteral("tok-turns"));
        m_backend = m_fixture.backend.get();
        m_backend->onJson("GET", "/api/fetch-all-investigators", 200,
                          R"([{"Investigators": "Ravi", "Contact": "99", "Area of Operation": "Pune"}])");
        const QList<std::pair<QString, QString>> paths{{"health", "health"}, {"motor", "od"}, {"tpp", "mact"}};
        for (const auto &[line, path] : paths) {
            m_backend->onJson("GET", QStringLiteral("/api/fetch-open-") + path, 200, listOf(line, true));
            m_backend->onJson("GET", QStringLiteral("/api/fetch-close-") + path, 200, listOf(line, false));
        }
        awaitTask(store().loadAllClaims());
        awaitTask(store().loadClosedHealthClaims());
        awaitTask(store().loadClosedODClaims());
        awaitTask(store().loadClosedMACTClaims());
        QVERIFY(store().getClosedTPPClaimById(QStringLiteral("tpp/2")));
    }

    void cleanup()
    {
        settle_pages::buildInTurns();
        m_fixture.stop();
    }

    // Tab goes through a page in its reading order and only then to the
    // side bar, whether the page was built whole or in turns: the window's
    // whole focus chain is the same, and no widget of the page stands after
    // the side bar, also once the comments' filters show their pickers and
    // once a newer copy has drawn rows and cards anew. With the filters on,
    // Tab goes round and comes back where it started.
    void tabFollowsThePage_data() { addPages(); }
    void tabFollowsThePage()
    {
        QFETCH(QString, line);
        QFETCH(bool, openClaim);
        QWidget *window = m_fixture.window.get();
        QStringList chains[2];
        QStringList drawnAnew[2];
        for (const bool inTurns : {false, true}) {
            const char *road = inTurns ? "in turns" : "whole";
            StagedParts::setEnabled(inTurns);
            QWidget *screen = open(line, openClaim);
            QVERIFY(settle_pages::settle());
            // What the page asked for has come and is drawn.
            QTRY_VERIFY(isQuiet(screen));
            // A widget put into a shown layout shows in a posted call.
            QCoreApplication::processEvents();
            QStringList after = afterTheSideBar(window, screen);
            QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("%1: after the side bar:\n%2").arg(road, after.join(u'\n'))));
            chains[inTurns] = described(focusChain(window));

            // A newer copy: the motor appointments table is made anew, the
            // hospital cards are drawn anew.
            if (openClaim) {
                const auto change = [](auto &copy) {
                    copy.appointments = rowsOf(kLater);
                    copy.hospitals = rowsOf(kOtherHospitals);
                };
                if (auto *health = qobject_cast<HealthClaimDetailScreen *>(screen))
                    health->currentClaim()->applyLocally(change);
                else if (auto *motor = qobject_cast<MotorClaimDetailScreen *>(screen))
                    motor->currentClaim()->applyLocally(change);
                else
                    qobject_cast<TPPClaimDetailScreen *>(screen)->currentClaim()->applyLocally(change);
                QVERIFY(settle_pages::settle());
                QCoreApplication::processEvents();
                after = afterTheSideBar(window, screen);
                QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("%1, a newer copy: after the side bar:\n%2")
                                                         .arg(road, after.join(u'\n'))));
            }

            // The comments' rows scrolled into view get their cells.
            auto *comments = screen->findChild<ClaimDetailsCommentSection *>();
            QVERIFY(comments);
            QScrollBar *history = comments->grid()->verticalScrollBar();
            QTRY_VERIFY(history->maximum() > 0);
            history->setValue(history->maximum());
            QCoreApplication::processEvents();
            QVERIFY(comments->cellWidget(29, 0));
            after = afterTheSideBar(window, screen);
            QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("%1, comments scrolled: after the side bar:\n%2")
                                                     .arg(road, after.join(u'\n'))));

            // Every filter of the comments on: its pickers show.
            for (const char *filter : {ClaimDetailsCommentSection::kPartOfCase, ClaimDetailsCommentSection::kFrom,
                                       ClaimDetailsCommentSection::kDay}) {
                QPushButton *chip = comments->filterChip(QString::fromLatin1(filter));
                QVERIFY(chip);
                chip->click();
            }
            QCoreApplication::processEvents();
            QVERIFY(comments->fromPicker()->isVisible());
            after = afterTheSideBar(window, screen);
            QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("%1, filters on: after the side bar:\n%2")
                                                     .arg(road, after.join(u'\n'))));

            // From the picker the user turned on, Tab goes on through the
            // page, the side bar, and back round to the picker.
            QWidget *start = comments->fromPicker()->focusProxy();
            start->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), start);
            QStringList walked;
            bool sawBack = false;
            for (int presses = 0; presses < 400; ++presses) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *now = QApplication::focusWidget();
                QVERIFY(now);
                walked << describe(now);
                sawBack = sawBack || (screen->isAncestorOf(now) && !inSideBar(now) && !comments->isAncestorOf(now));
                if (now == start)
                    break;
            }
            QVERIFY2(QApplication::focusWidget() == start && sawBack,
                     qPrintable(QStringLiteral("%1: Tab never came back:\n%2").arg(road, walked.join(u'\n'))));
            drawnAnew[inTurns] = described(focusChain(window));
            QVERIFY(back(screen));
        }
        QCOMPARE(chains[1], chains[0]);
        QCOMPARE(drawnAnew[1], drawnAnew[0]);
    }

    // The keys the user presses: from the last field of the top cards to
    // the first of the cards that joined after.
    void tabGoesOnToTheCardsBuiltLater()
    {
        auto *screen = qobject_cast<HealthClaimDetailScreen *>(open(QStringLiteral("health"), true));
        QVERIFY(settle_pages::settle());
        QToolButton *csm = screen->sections()->fieldTable(1)->editButtonFor(QStringLiteral("csm_no"));
        QCOMPARE(csm->toolTip(), QStringLiteral("Edit CSM Number"));
        csm->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(csm));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->toolTip(), QStringLiteral("Edit Insured Name"));
    }

    // Back before the lower parts joined: they are never built.
    void backBeforeThePartsJoinBuildsNothing_data() { addPages(); }
    void backBeforeThePartsJoinBuildsNothing()
    {
        QFETCH(QString, line);
        QFETCH(bool, openClaim);
        QWidget *screen = open(line, openClaim);
        QVERIFY(!StagedParts::isSettled());
        QVERIFY(back(screen));
        QVERIFY(StagedParts::isSettled());
        QTest::qWait(50);
        const QWidgetList widgets = QApplication::allWidgets();
        QVERIFY(std::none_of(widgets.begin(), widgets.end(),
                             [](QWidget *w) { return qobject_cast<ClaimTriggersPanel *>(w); }));
        if (openClaim) {
            QVERIFY(std::none_of(widgets.begin(), widgets.end(),
                                 [](QWidget *w) { return qobject_cast<ClaimDetailsCommentSection *>(w); }));
        }
    }

    // A new copy comes before the lower parts are built (at once, or while
    // a letter screen covers the page): they show what a page built whole
    // shows. The triggers follow each copy; the appointments table keeps
    // the rows it opened with where it does not follow reloads (health,
    // TPP); the TPP investigators keep what a copy with rows showed when a
    // copy without rows comes.
    void aLatePartShowsWhatAWholePageShows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Road>("road");
        for (const char *line : {"health", "motor", "tpp"}) {
            QTest::addRow("%s whole", line) << QString::fromLatin1(line) << Road::whole;
            QTest::addRow("%s in turns", line) << QString::fromLatin1(line) << Road::inTurns;
            QTest::addRow("%s covered", line) << QString::fromLatin1(line) << Road::covered;
        }
    }
    void aLatePartShowsWhatAWholePageShows()
    {
        QFETCH(QString, line);
        QFETCH(Road, road);
        StagedParts::setEnabled(road != Road::whole);
        const ClaimRows triggers = rowsOf(R"([["Speeding", "fast", "10:00", "Pending", "Admin", ""]])");
        const ClaimRows later = rowsOf(kLater);
        const auto change = [&](auto &copy) {
            copy.triggers = triggers;
            copy.appointments = later;
            copy.investigators = ClaimRows();
            if constexpr (std::is_same_v<std::decay_t<decltype(copy)>, HealthClaim>)
                copy.insured_name = QStringLiteral("Isha");
        };

        QWidget *screen = open(line, true);
        QLabel *cover = nullptr;
        if (road == Road::covered) {
            navigator().push(cover = new QLabel(QStringLiteral("letter")));
            // The investigators' names reach the page while its parts wait.
            auto *form = qobject_cast<BaseClaimForm *>(screen);
            QTRY_VERIFY(form->baseState().investigators().contains(QStringLiteral("Ravi")));
        }
        ClaimTriggersPanel *triggersPanel = nullptr;
        AppointmentsTable *appointments = nullptr;
        ClaimInvestigatorsPanel *investigators = nullptr;
        const auto settled = [&] {
            if (cover)
                navigator().pop();
            QVERIFY(settle_pages::settle());
        };
        bool followsReloads = false;
        if (auto *health = qobject_cast<HealthClaimDetailScreen *>(screen)) {
            health->currentClaim()->applyLocally(change);
            settled();
            triggersPanel = health->sections()->triggersPanel();
            appointments = health->sections()->appointmentsTable();
            investigators = health->sections()->investigatorsPanel();
            QCOMPARE(HealthClaimDetailSections::fieldCells(health->sections()->claim(), 2).first().value,
                     QStringLiteral("Isha"));
        } else if (auto *motor = qobject_cast<MotorClaimDetailScreen *>(screen)) {
            motor->currentClaim()->applyLocally(change);
            settled();
            triggersPanel = motor->sections()->triggersPanel();
            appointments = motor->sections()->appointmentsTable();
            investigators = motor->sections()->investigatorsPanel();
            followsReloads = true;
        } else {
            auto *tpp = qobject_cast<TPPClaimDetailScreen *>(screen);
            tpp->currentClaim()->applyLocally(change);
            settled();
            triggersPanel = tpp->sections()->triggersPanel();
            appointments = tpp->sections()->appointmentsTable();
            investigators = tpp->sections()->investigatorsPanel();
        }
        QVERIFY(triggersPanel && appointments && investigators);
        QCOMPARE(triggersPanel->rows(), triggers);
        QCOMPARE(appointments->rows(), followsReloads ? later : rowsOf(kOpened));
        QTRY_VERIFY(!investigators->isLoading());
        // What the page built whole shows: the TPP panel keeps the entry of
        // the rows it had, with the record fetched for it.
        const bool keeps = investigators->rules().keepEntriesWithoutRows;
        const QList<QStringList> kept{{QStringLiteral("Ravi"), QStringLiteral("99"), QStringLiteral("Pune"),
                                       QStringLiteral("Spot")}};
        QCOMPARE(investigators->shownRows(), keeps ? kept : QList<QStringList>());
        QCOMPARE(investigators->emptyLabel()->isVisible(), !keeps);
        QVERIFY(back(screen));
    }
};

VELMO_SHARDED_MAIN(TestClaimPageTurns)
#include "tst_claim_page_turns.moc"
