#pragma once

#include "data/services/investigator_service.h"
#include "presentation/cubits/claims/claim_copies.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppScope;
class ClaimsListByInvestigator;
class MonthlyBarChart;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SharedLayout;

// What one investigator's selection produced; replaced whole, so a pane
// never mixes two investigators. The defaults are what shows before any
// selection and after a failed one.
struct TeamSelection {
    InvestigatorStats stats;
    QString averageCompletion = QStringLiteral("0.00%");
    // The claims in which the investigator holds an active assignment.
    QList<InvestigatorClaim> openClaims;
    QList<InvestigatorClaim> closedClaims;
    // The closed ones of the signed-in manager's line.
    QList<InvestigatorClaim> lineClosedClaims;
    // When the requests behind the grids left, in the claim store's order:
    // a page opened from a row starts from it when nothing newer is held.
    RowRead read;
};

// The figures of the team screen, computed on the client.
struct TeamRules {
    // The eleven TPP results for a TPP manager (role in any case), else the
    // five health and motor results.
    static QStringList caseResultsFor(const QString &role);
    // The claim's rows name `name` (row names trimmed, `name` as given)
    // with the status "active" (trimmed, exact). A raw map never passes; a
    // matching row of fewer than five cells is not active.
    static bool isAssigned(const InvestigatorClaim &claim, const QString &name);
    // s / n of the completions at close with two decimals and "%"; a health
    // claim without one counts 0, a raw map is left out; "0.00%" for none.
    static QString averageCompletion(const QList<InvestigatorClaim> &closed);
    // Month -> number of claims closed in `year`; close dates read as
    // dd/MM/yyyy or ISO; one that cannot be read is left out.
    static QMap<int, int> monthlyClosedClaimsByYear(const QList<InvestigatorClaim> &claims, int year);
    // The closed claims of the line a manager's role names ("MACT",
    // "MOTOR", "HEALTH" by claim_of); none for other roles.
    static QList<InvestigatorClaim> lineClaims(const QList<InvestigatorClaim> &closed, const QString &role);
    // The share of `result` among `claims` (exact match), 0 to 100.
    static double resultPercentage(const QList<InvestigatorClaim> &claims, const QString &result);
    // A record's value as shown: text as it is, "Unknown" when absent.
    static QString recordText(const Json &record, const char *key);
    // Whether the search (any case) is inside the name, address, contact or
    // area; an empty search passes all.
    static bool matchesSearch(const Json &record, const QString &search);
};

// The investigators with their figures, a monthly chart and grids of their
// open and closed claims. The flags only choose the frame's side bar and
// where its back arrow leads; the data is the same for every line.
class TeamScreen : public QWidget {
    Q_OBJECT
public:
    TeamScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent = nullptr);
    bool isMotor() const { return m_isMotor; }
    bool isHealth() const { return m_isHealth; }

    // Loads everything shown on the right for one investigator record.
    // `again`: the same investigator read again, keeping the chosen year,
    // the grids' searches and close-date range; the grids stay shown while
    // it runs, and a failure keeps them.
    QCoro::Task<> selectInvestigator(Json investigator, bool again = false);
    // The arrows' steps (nothing at 1900 and at the current year).
    void previousYear();
    void nextYear();

    const QList<Json> &investigators() const { return m_investigators; }
    const QList<Json> &filteredInvestigators() const { return m_filteredInvestigators; }
    const std::optional<Json> &selectedInvestigator() const { return m_selectedInvestigator; }
    const TeamSelection &selection() const { return m_selection; }
    const QStringList &caseResults() const { return m_caseResults; }
    QMap<int, int> monthlyCounts() const { return m_monthlyCounts; }
    int selectedYear() const { return m_selectedYear; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingDetails() const { return m_isLoadingDetails; }

    SharedLayout *frame() const { return m_frame; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *totalLabel() const { return m_total; }
    QListWidget *investigatorList() const { return m_list; }
    QLabel *profileName() const { return m_profileName; }
    // The four figures, in screen order.
    QList<QLabel *> figureLabels() const { return m_figures; }
    // One per case result: its percentage text.
    QList<QLabel *> resultLabels() const { return m_resultValues; }
    QLabel *yearLabel() const { return m_yearLabel; }
    QToolButton *previousYearButton() const { return m_previousYear; }
    QToolButton *nextYearButton() const { return m_nextYear; }
    MonthlyBarChart *chart() const { return m_chart; }
    // Null while its list is empty (the empty message shows instead).
    ClaimsListByInvestigator *openClaimsGrid() const { return m_openGrid; }
    ClaimsListByInvestigator *closedClaimsGrid() const { return m_closedGrid; }
    QWidget *rightPane() const;

private:
    QWidget *buildLeftPane();
    QWidget *buildRightPane();
    QWidget *buildInvestigatorBio();
    QWidget *buildStatsCards();
    QWidget *buildMonthlyCard();
    QWidget *buildClaimsSection(bool open);

    QCoro::Task<> loadInvestigators();
    void filterInvestigators();
    void rebuildList();
    // `keepFilters`: the grids' searches and close-date ranges stay.
    void showSelection(bool keepFilters = false);
    void clearClaimsSections();
    // A write of a claim taken into the store.
    void claimWritten(const QString &claimNo);
    void showCounts();
    // Whether either grid lists the claim with this number.
    bool showsClaim(const QString &claimNo) const;

    AppScope &m_scope;
    bool m_isMotor;
    bool m_isHealth;
    QString m_searchQuery;
    bool m_isLoading = true;
    QList<Json> m_investigators;
    QList<Json> m_filteredInvestigators;
    std::optional<Json> m_selectedInvestigator;
    TeamSelection m_selection;
    // Each tap's number: only the latest selection applies its results.
    quint64 m_selectionNumber = 0;
    // The claims written while the latest selection's read was out: the
    // grids are read again after it lands, answered or failed, when they
    // show one.
    QSet<QString> m_writtenDuringRead;
    bool m_isLoadingDetails = false;
    int m_selectedYear;
    QMap<int, int> m_monthlyCounts;
    QStringList m_caseResults;

    SharedLayout *m_frame = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_totalDivider = nullptr;
    QStackedWidget *m_leftStack = nullptr;
    QLabel *m_emptyTotal = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_rightStack = nullptr;
    QWidget *m_nothingPage = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_detailsPage = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_profileName = nullptr;
    QList<QLabel *> m_bioValues;
    QList<QLabel *> m_figures;
    QList<QLabel *> m_resultValues;
    QLabel *m_yearLabel = nullptr;
    QToolButton *m_previousYear = nullptr;
    QToolButton *m_nextYear = nullptr;
    MonthlyBarChart *m_chart = nullptr;
    QVBoxLayout *m_claimsLayout = nullptr;
    QWidget *m_openSection = nullptr;
    QWidget *m_closedSection = nullptr;
    ClaimsListByInvestigator *m_openGrid = nullptr;
    ClaimsListByInvestigator *m_closedGrid = nullptr;
};
