#pragma once

#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/grid/claims_narrowing.h"
#include "presentation/widgets/grid/list_narrowing.h"
#include "presentation/widgets/grid/list_preparation.h"
#include "presentation/widgets/grid/open_claims_table.h"

#include <QDate>
#include <QWidget>

class ActiveFilterChip;
class ClaimsCubit;
class ClaimsGridDataSource;
class ClaimsGridView;
class FilterChip;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

// The open-claims panel of one line: a copy of the line's open claims as
// the claim store publishes them, narrowed by a search and three menus
// (Company, TAT, Type), counted in three statistics cards and shown in the
// line's grid. It never calls the backend itself.
class ClaimsList : public QWidget {
    Q_OBJECT
public:
    ClaimsList(ClaimsCubit &store, OpenClaimsTable table, QWidget *parent = nullptr);

    // Reads the store's current state again; sends no request.
    void refresh();

    const OpenClaimsTable &table() const { return m_table; }
    const ClaimsCriteria &criteria() const { return m_criteria; }
    // Also while a new list is being made ready.
    bool isLoading() const { return m_loading || preparing(); }
    // While a big list is narrowed by the latest choice on a worker.
    bool isNarrowing() const { return m_narrowing->isNarrowing(); }
    const QList<ClaimGridRow> &rows() const;
    // The indices of the rows that pass, in list order.
    const QList<qsizetype> &narrowed() const { return m_narrowed; }
    ClaimStatistics statistics() const { return m_statistics; }
    // "Showing N results" while the search is not empty.
    QString resultText() const;
    bool showsEmptyState() const;
    bool showsBusy() const;

    QLineEdit *searchField() const { return m_search; }
    FilterChip *companyChip() const { return m_companyChip; }
    FilterChip *tatChip() const { return m_tatChip; }
    FilterChip *typeChip() const { return m_typeChip; }
    QList<ActiveFilterChip *> activeChips() const;
    QPushButton *clearAllButton() const { return m_clearAll; }
    ClaimsGridView *grid() const { return m_grid; }
    ClaimsGridDataSource *dataSource() const { return m_source; }

    // Opens the detail screen of the shown row `row`.
    void openDetails(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildSearchCard();
    QWidget *buildStatisticsCard();
    QWidget *buildListCard();

    void onState(const ClaimsState &state);
    const std::optional<ClaimsLoaded> &preparing() const { return m_preparation->preparing(); }
    // Copies the line's list from a loaded state and shows it; a big list
    // is made ready on a worker and shown when it is.
    void takeList(const ClaimsLoaded &state);
    struct Shown {
        ClaimMenuOptions options;
        ClaimStatistics statistics;
    };
    using Preparation = ListPreparation<ClaimsCriteria, Shown>;
    using Narrowing = ListNarrowing<ClaimsCriteria, ClaimStatistics>;
    void takeReadyList(Preparation::Ready ready);
    void takeNarrowed(Narrowing::Made made);
    void showList(const ClaimMenuOptions &options);
    void setLoading(bool on);
    void narrow();
    void chooseTAT(int index);
    void updateActiveChoices();
    void updateStatistics();
    void showStatistics();
    void updateListCard();
    // TAT days count from today: a new day builds the rows again.
    void armMidnight();
    void takeNewDay();

    ClaimsCubit &m_store;
    OpenClaimsTable m_table;
    ClaimsCriteria m_criteria;
    bool m_loading = true;
    // The state the rows were built from (its lists are shared, not copied).
    ClaimsLoaded m_loaded;
    bool m_taken = false;
    // The day the rows' TAT days were counted on.
    QDate m_rowsDay;
    QTimer *m_midnight = nullptr;
    // A list published while the panel was covered, taken when it shows.
    std::optional<ClaimsLoaded> m_pending;
    // Makes big lists ready; the rows show `m_loaded` till then.
    Preparation *m_preparation = nullptr;
    // Narrows big lists.
    Narrowing *m_narrowing = nullptr;
    QList<qsizetype> m_narrowed;
    ClaimStatistics m_statistics;

    QLineEdit *m_search = nullptr;
    FilterChip *m_companyChip = nullptr;
    FilterChip *m_tatChip = nullptr;
    FilterChip *m_typeChip = nullptr;
    QWidget *m_activeRow = nullptr;
    QHBoxLayout *m_activeLayout = nullptr;
    QPushButton *m_clearAll = nullptr;
    QLabel *m_openCount = nullptr;
    QLabel *m_closeCount = nullptr;
    QLabel *m_outCount = nullptr;
    QLabel *m_results = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_busyPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    ClaimsGridView *m_grid = nullptr;
    ClaimsGridDataSource *m_source = nullptr;
    QStringList m_companies;
    QStringList m_types;
};
