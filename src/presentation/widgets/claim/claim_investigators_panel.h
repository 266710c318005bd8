#pragma once

#include "data/models/claim_rows.h"
#include "presentation/widgets/common/click_lock.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// Three different things are called "investigators" around a claim:
// - the claim's rows ([name, tab, date, time, status, ...]) and its
//   tab -> name dictionary, which say who works on which tab;
// - the records of the investigator list (a map with "Investigators",
//   "Contact", "Area of Operation"), which say who someone is;
// - the panel's entries below, one per named investigator, joining the two.

// One assignment of a tab; "active" (exactly) is a current one.
struct InvestigatorTabAssignment {
    QString tab;
    QString status;
    bool isActive() const { return status == QLatin1String("active"); }
    bool operator==(const InvestigatorTabAssignment &) const = default;
};

// One row of the panel: a copy of the investigator's record (or a stand-in
// with "N/A" contact and area) and the tabs the claim gives them.
struct InvestigatorPanelEntry {
    Json record;
    QList<InvestigatorTabAssignment> tabs;

    QString name() const;    // "Unknown" when the record has none
    QString contact() const; // "N/A" when missing
    QString area() const;    // "N/A" when missing
    bool operator==(const InvestigatorPanelEntry &) const = default;
};

struct InvestigatorChipLook {
    QString text;
    QColor background;
    QColor border;
    QColor foreground;
};

// What the lines of business do differently in this panel and its
// reassignment dialog; everything else is shared.
struct InvestigatorPanelRules {
    QString caseOf;
    QStringList partsOfCase;
    // Whether the claim's tab -> name dictionary adds assignments.
    bool dictionaryCounts = true;
    // Whether a row's name is matched to a record after trimming both.
    bool trimmedNameMatch = false;
    // Whether the records fetched once serve every later build.
    bool keepRecordsCache = true;
    QString thirdColumnTitle = QStringLiteral("Area of Operation");
    // While loading: true replaces the whole body, false shows a line above it.
    bool loadingReplacesBody = true;
    QString emptyText = QStringLiteral("No investigators assigned yet.");
    QColor eyeShowingAll = QColor::fromRgba(0xFF2196F3);
    QColor eyeActiveOnly = Qt::black;
    InvestigatorChipLook activeChip{{}, QColor::fromRgba(0xFFBBDEFB), QColor::fromRgba(0xFF64B5F6),
                                    QColor::fromRgba(0xFF2196F3)};
    InvestigatorChipLook reassignedChip{{}, QColor::fromRgba(0xFFEEEEEE), QColor::fromRgba(0xFFBDBDBD),
                                        QColor::fromRgba(0xFF616161)};
    // While loading, the whole panel is one "Loading..." box (head line included).
    bool loadingBoxReplacesPanel = false;
    // A copy without rows keeps the entries built before; the column band
    // shows even then, the empty note under it.
    bool keepEntriesWithoutRows = false;
    // Lines the name and area cells of a record's row may take.
    int nameAndAreaLines = 2;
    // The table without entries: one row per claim row.
    enum class BasicRow {
        tabInContact,        // name, tab, "N/A", "N/A"
        oneChip,             // name, "See Team Management", "N/A", the row's tab as a chip
        everyTabOfTheName,   // ... the chips of every row of that name
    };
    BasicRow basicRow = BasicRow::tabInContact;
    // Who holds a tab now for the reassignment: a name that is not empty
    // (`trimmedHolder`: not blank) goes to the reassign request.
    bool trimmedHolder = false;
    int dialogWidth = 480;
    // Whether "Cancel" stays usable while the requests go out.
    bool cancelWhileRunning = true;

    // The bar shown first after every ticked tab was done (the reassign or
    // the assign text by the first tab's request), and whether it waits for
    // the claim's reload. The rounds that follow end in "Investigator
    // reassigned successfully!" on every line.
    struct FirstSuccessBar {
        QString reassigned;
        QString assigned;
        std::chrono::milliseconds duration{4000};
        bool floating = false;
        bool afterReload = false;
    };
    FirstSuccessBar firstSuccess;

    static const InvestigatorPanelRules &health();
    static const InvestigatorPanelRules &motor();
    static const InvestigatorPanelRules &tpp();
};

// The investigators card of a claim page: who works on which tab, with
// contact and area, and the tabs someone was moved away from (shown on
// request). It sends nothing but the fetch of the investigator records; the
// page hands it each new copy of the claim and runs the reassignment.
class ClaimInvestigatorsPanel : public QWidget {
    Q_OBJECT
public:
    using RecordsSource = std::function<QCoro::Task<QList<Json>>()>;

    explicit ClaimInvestigatorsPanel(InvestigatorPanelRules rules, QWidget *parent = nullptr);

    // The entries of a claim's rows and dictionary, joined with the records.
    // Dictionary entries come first, then rows of five cells or more; a
    // status other than exactly "active" shows only with `showAll`.
    static QList<InvestigatorPanelEntry> buildEntries(const ClaimRows &rows,
                                                      const std::optional<TextPairs> &dictionary,
                                                      const QList<Json> &records, bool showAll,
                                                      const InvestigatorPanelRules &rules);
    // Who holds each tab now, for the reassignment: the dictionary when it
    // has entries, otherwise the rows (a later row for a tab wins).
    static TextPairs currentAssignments(const ClaimRows &rows, const std::optional<TextPairs> &dictionary);
    static InvestigatorChipLook chipLook(const InvestigatorTabAssignment &tab, const InvestigatorPanelRules &rules);

    const InvestigatorPanelRules &rules() const { return m_rules; }
    // The panel in the page's card (the lines tint it light cyan).
    QWidget *inCard(const QColor &fill = Qt::white);
    // Replaces the fetch (tests, other lines); the default is the investigator list service.
    void setRecordsSource(RecordsSource source) { m_source = std::move(source); }
    const RecordsSource &recordsSource() const { return m_source; }

    // A new copy of the claim: the entries follow it at once from the
    // records already fetched; nothing is fetched.
    void setClaim(ClaimRows rows, std::optional<TextPairs> dictionary);
    // Fetches the records when none are kept, then rebuilds.
    QCoro::Task<> load();
    // Forgets the records and loads again.
    QCoro::Task<> refresh();
    // Fresh records for the reassignment dialog. When they cannot be had, a
    // red bar says why ("Error loading investigators: No internet
    // connection") and the answer is nothing: the dialog does not open.
    QCoro::Task<std::optional<QList<Json>>> recordsForReassignment();
    void setShowAll(bool showAll);
    bool showsAll() const { return m_showAll; }
    // Something else on the page is changing the investigators (a hospital
    // deletion): the panel shows its loading state meanwhile.
    void setOutsideLoading(bool loading);
    bool isLoading() const { return m_loads > 0 || m_outsideLoading; }
    // A reassignment is running: its button stays locked until it ends,
    // beside any other lock on it (a dialog being opened).
    void setReassignLocked(bool locked);

    const QList<Json> &records() const { return m_records; }
    const QList<InvestigatorPanelEntry> &entries() const { return m_entries; }
    QToolButton *toggleButton() const { return m_toggle; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *reassignButton() const { return m_reassign; }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *loadingLine() const { return m_loading; }
    QWidget *loadingBox() const { return m_loadingBox; }
    // The shown table rows, each as its cells' texts; chips joined by " | ".
    QList<QStringList> shownRows() const;
    QList<QLabel *> chips() const;

Q_SIGNALS:
    void reassignRequested();

private:
    void rebuild();
    void redraw();
    void applyToggleLook();
    QWidget *chipCell(const QList<InvestigatorTabAssignment> &tabs) const;

    InvestigatorPanelRules m_rules;
    RecordsSource m_source;
    ClaimRows m_rows;
    std::optional<TextPairs> m_dictionary;
    // The last rows a copy had, for a panel that keeps its entries without rows.
    ClaimRows m_rowsKept;
    std::optional<TextPairs> m_dictionaryKept;
    QList<Json> m_records;
    bool m_haveRecords = false;
    QList<InvestigatorPanelEntry> m_entries;
    bool m_showAll = false;
    int m_loads = 0;
    bool m_outsideLoading = false;
    ClickLock m_runLock;

    QToolButton *m_toggle;
    QToolButton *m_refresh;
    QToolButton *m_reassign;
    QLabel *m_empty;
    QWidget *m_loading;
    QWidget *m_loadingBox;
    QWidget *m_head;
    QWidget *m_table;
    QVBoxLayout *m_tableLayout;
};
