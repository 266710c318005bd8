#pragma once

#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/grid/closed_cases_table.h"
#include "presentation/widgets/grid/list_narrowing.h"
#include "presentation/widgets/grid/list_preparation.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <variant>

class AppScope;
class ClaimsCubit;
class ClaimsGridDataSource;
class ClaimsGridView;
class FilterChip;
class ProgressRing;
class QAbstractButton;
class QCompleter;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class SharedLayout;

// The closed claims of one line: a search with Company and Type menus,
// statistics by case result, a filter card (progress at close,
// investigator, close dates, TAT, result and case-type chips), the grid of
// the claims that pass and a spreadsheet export of exactly those.
//
// It reacts only to states the claim store publishes after it opened: the
// list it shows is the one of the latest ClaimsLoaded; a ClaimsError keeps
// it.
class ClosedCasesScreen : public QWidget {
    Q_OBJECT
public:
    ClosedCasesScreen(AppScope &scope, ClosedCasesTable table, QWidget *parent = nullptr);

    const ClosedCasesTable &table() const { return m_table; }
    const ClosedCasesFilter &filter() const { return m_filter; }
    const QList<ClaimGridRow> &rows() const;
    const QList<qsizetype> &shown() const { return m_shown; }
    QList<qsizetype> counts() const { return m_counts; }
    QStringList investigatorNames() const { return m_investigatorNames; }
    bool isLoadingInvestigators() const { return m_loadingInvestigators; }
    // While a big list is narrowed by the latest filter on a worker.
    bool isNarrowing() const { return m_narrowing->isNarrowing(); }
    bool showsEmptyView() const;
    bool showsBusy() const;

    SharedLayout *frame() const { return m_frame; }
    QLineEdit *searchField() const { return m_search; }
    FilterChip *companyChip() const { return m_companyChip; }
    FilterChip *typeChip() const { return m_typeChip; }
    QPushButton *clearChoicesButton() const { return m_clearChoices; }
    QSlider *progressSlider() const { return m_progress; }
    QLabel *progressValueLabel() const { return m_progressValue; }
    QRadioButton *progressLower() const { return m_progressLower; }
    QLineEdit *investigatorField() const { return m_investigator; }
    QCompleter *investigatorCompleter() const { return m_completer; }
    QPushButton *fromButton() const { return m_fromButton; }
    QPushButton *toButton() const { return m_toButton; }
    QLineEdit *tatField() const { return m_tat; }
    QRadioButton *tatLower() const { return m_tatLower; }
    QList<QPushButton *> resultChips() const { return m_resultChips; }
    QList<QPushButton *> caseTypeChips() const { return m_caseTypeChips; }
    QPushButton *clearFiltersButton() const { return m_clearFilters; }
    QPushButton *downloadButton() const { return m_download; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *resultsLabel() const { return m_results; }
    QList<QLabel *> countLabels() const { return m_countLabels; }
    ClaimsGridView *grid() const { return m_grid; }
    ClaimsGridDataSource *dataSource() const { return m_source; }

    // The store loads the line's closed claims; nothing waits for it.
    void loadClosedClaims();
    // Picks a name as the investigator field's suggestion does.
    void chooseInvestigator(const QString &name);
    // Sets a close-date end as the date picker does.
    void setFromDate(const std::optional<QDate> &date);
    void setToDate(const std::optional<QDate> &date);
    // What "Download All Claims" does; gives the saved path (empty when
    // nothing was written).
    QCoro::Task<QString> downloadAll();
    // Opens the closed-claim screen of the shown row `row`.
    void openDetails(int row);

private:
    QWidget *buildSearchCard();
    QWidget *buildStatisticsCard();
    QWidget *buildFilterCard();
    QWidget *buildListCard();
    QWidget *chipBox(const QString &title, const QStringList &entries, QStringList ClosedCasesFilter::*chosen,
                     QList<QPushButton *> &chips);

    QCoro::Task<> loadInvestigators();
    QCoro::Task<> pickDate(bool from);
    void onState(const ClaimsState &state);
    // Shows the line's closed list of a loaded state; a big list is made
    // ready on a worker and shown when it is.
    void takeList(const ClaimsLoaded &state);
    struct Menus {
        QStringList companies;
        QStringList types;
    };
    using Preparation = ListPreparation<ClosedCasesFilter, Menus>;
    using Narrowing = ListNarrowing<ClosedCasesFilter, std::monostate>;
    void showMenus(Menus menus);
    void filterClaims();
    void updateActiveChoices();
    void updateControls();
    void updateListCard();

    AppScope &m_scope;
    ClosedCasesTable m_table;
    ClaimsCubit &m_store;
    ClosedCasesFilter m_filter;
    // The state the rows were built from (its lists are shared, not copied).
    ClaimsLoaded m_loaded;
    // Makes big lists ready; the rows show `m_loaded` till then.
    Preparation *m_preparation = nullptr;
    // Narrows big lists.
    Narrowing *m_narrowing = nullptr;
    QList<qsizetype> m_shown;
    QList<qsizetype> m_counts;
    QStringList m_companies;
    QStringList m_types;
    QStringList m_investigatorNames;
    bool m_loadingInvestigators = false;
    bool m_loading = false;

    SharedLayout *m_frame = nullptr;
    QLineEdit *m_search = nullptr;
    FilterChip *m_companyChip = nullptr;
    FilterChip *m_typeChip = nullptr;
    QWidget *m_activeRow = nullptr;
    QHBoxLayout *m_activeLayout = nullptr;
    QPushButton *m_clearChoices = nullptr;
    QList<QLabel *> m_countLabels;
    QLabel *m_progressTitle = nullptr;
    QSlider *m_progress = nullptr;
    QLabel *m_progressValue = nullptr;
    QRadioButton *m_progressUpper = nullptr;
    QRadioButton *m_progressLower = nullptr;
    QLineEdit *m_investigator = nullptr;
    QCompleter *m_completer = nullptr;
    QAction *m_investigatorClear = nullptr;
    QProgressBar *m_investigatorBusy = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QToolButton *m_clearDates = nullptr;
    QLineEdit *m_tat = nullptr;
    QRadioButton *m_tatUpper = nullptr;
    QRadioButton *m_tatLower = nullptr;
    QList<QPushButton *> m_resultChips;
    QList<QPushButton *> m_caseTypeChips;
    QPushButton *m_clearFilters = nullptr;
    QPushButton *m_download = nullptr;
    QLabel *m_results = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_emptyPage = nullptr;
    ClaimsGridView *m_grid = nullptr;
    ClaimsGridDataSource *m_source = nullptr;
    ProgressRing *m_spinner = nullptr;
};
