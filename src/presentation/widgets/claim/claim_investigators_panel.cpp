/*
 * Shows the investigators assigned to a claim as a table: name, contact, a third column, and chips
 * for the assigned tabs, under a head with toggle, refresh and reassign buttons. setClaim stores
 * the claim's rows and its tab-to-name dictionary, and load fetches investigator records through
 * m_source. rebuild joins the two through buildEntries, and redraw clears and refills the table.
 * redraw alone decides which of the loading box, head, empty text, loading line and table are
 * visible, from the rows, isLoading() and the line's InvestigatorPanelRules. The health, motor and
 * TPP rules differ in record caching, name matching, empty handling and the fallback rows drawn
 * when no entry can be built.
 */
#include "presentation/widgets/claim/claim_investigators_panel.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/backend_answer.h"
#include "data/services/investigator_service.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/flow_layout.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/tab_chain.h"
#include "presentation/widgets/common/progress_ring.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNotAvailable = QStringLiteral("N/A");
const QString kActive = QStringLiteral("active");
// Stretch factors for the four columns of the head and entry rows; the fallback rows use their own
// basicStretch.
const QList<int> kColumnStretch{2, 2, 5, 7};

// A missing key and a JSON null both give `missing`. Any other value, including an empty string,
// goes through jsonValueText.
QString recordText(const Json &record, const char *key, const QString &missing)
{
    const Json *value = JsonRead::find(record, key);
    if (!value || value->is_null())
        return missing;
    return jsonValueText(*value);
}

QString matchKey(const QString &name, bool trimmed) { return trimmed ? name.trimmed() : name; }

// One tab of one investigator, with its status. buildEntries drops repeated rows by comparing all
// three fields.
struct Assignment {
    QString name;
    QString tab;
    QString status;
    bool operator==(const Assignment &) const = default;
};

// maxLines above 1 turns on word wrap. Any positive maxLines caps the height at that many line
// spacings plus 2 px, clipping longer text: 2 lines at a 16 px spacing give 34 px. Zero or less
// leaves the height free. Muted cells are grey italics, used for placeholder texts.
QLabel *cellLabel(const QString &text, int maxLines, bool muted = false)
{
    auto *label = new QLabel(text);
    label->setWordWrap(maxLines > 1);
    TextStyle style = AppTheme::textStyle(TextRole::bodySmall).withSize(12);
    style = muted ? style.withColor(AppColors::mutedText()).withItalic(true) : style.withColor(Qt::black);
    style.applyTo(label);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

// Made without an icon; each caller paints its own, and the toggle's icon comes from
// applyToggleLook.
QToolButton *iconButton(const QString &tip)
{
    auto *button = new QToolButton();
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A missing or null field falls back to "Unknown" for the name and "N/A" for contact and area.
QString InvestigatorPanelEntry::name() const { return recordText(record, "Investigators", QStringLiteral("Unknown")); }
QString InvestigatorPanelEntry::contact() const { return recordText(record, "Contact", kNotAvailable); }
QString InvestigatorPanelEntry::area() const { return recordText(record, "Area of Operation", kNotAvailable); }

const InvestigatorPanelRules &InvestigatorPanelRules::health()
{
    // Health keeps the struct's defaults apart from case and parts; vehicleLineRules holds what
    // the OD and TPP lines change from those defaults.
    static const InvestigatorPanelRules rules = [] {
        InvestigatorPanelRules r;
        r.caseOf = QStringLiteral("HEALTH");
        r.partsOfCase = AppConstants::healthPartsOfCase();
        return r;
    }();
    return rules;
}

namespace {
// What the OD and TPP panels share and health does not.
InvestigatorPanelRules vehicleLineRules()
{
    InvestigatorPanelRules r;
    r.dictionaryCounts = false;
    r.eyeShowingAll = AppColors::mutedText();
    r.activeChip.foreground = QColor::fromRgba(0xFF1565C0);
    r.dialogWidth = 400;
    r.cancelWhileRunning = false;
    return r;
}
} // namespace

const InvestigatorPanelRules &InvestigatorPanelRules::motor()
{
    // Motor fetches records on every load (keepRecordsCache false), caps name and area at one
    // line, and falls back to one chip per row.
    static const InvestigatorPanelRules rules = [] {
        InvestigatorPanelRules r = vehicleLineRules();
        r.caseOf = QStringLiteral("MOTOR");
        r.partsOfCase = AppConstants::motorPartsOfCase();
        r.keepRecordsCache = false;
        r.nameAndAreaLines = 1;
        r.basicRow = BasicRow::oneChip;
        r.trimmedHolder = true;
        r.firstSuccess = {QStringLiteral("Investigator updated successfully!"),
                          QStringLiteral("Investigator updated successfully!"), std::chrono::seconds(4), false, false};
        return r;
    }();
    return rules;
}

const InvestigatorPanelRules &InvestigatorPanelRules::tpp()
{
    // TPP matches names trimmed, titles the third column Department, shows only the loading box
    // while loading, and keeps the last rows' entries when a copy arrives without rows.
    static const InvestigatorPanelRules rules = [] {
        InvestigatorPanelRules r = vehicleLineRules();
        r.caseOf = QStringLiteral("MACT");
        r.partsOfCase = AppConstants::tppPartsOfCase();
        r.trimmedNameMatch = true;
        r.thirdColumnTitle = QStringLiteral("Department");
        r.loadingBoxReplacesPanel = true;
        r.keepEntriesWithoutRows = true;
        r.emptyText =
            QStringLiteral("No investigators assigned to this claim yet. Use the edit button above to assign investigators.");
        r.basicRow = BasicRow::everyTabOfTheName;
        r.firstSuccess = {QStringLiteral("Investigator reassigned successfully!"),
                          QStringLiteral("Investigator assigned successfully!"), std::chrono::seconds(3), true, true};
        return r;
    }();
    return rules;
}

// Assignments are gathered first: from the dictionary when the rules count it, then from rows with
// more than four cells, reading name, tab and status from cells 0, 1 and 4. Assignments are then
// grouped by untrimmed name in first-seen order. Each new name gets the first record whose
// Investigators field matches under the rules' trimming, or a stub record. Names that differ only
// in spaces therefore become separate entries that can share one record.
QList<InvestigatorPanelEntry> ClaimInvestigatorsPanel::buildEntries(const ClaimRows &rows,
                                                                    const std::optional<TextPairs> &dictionary,
                                                                    const QList<Json> &records, bool showAll,
                                                                    const InvestigatorPanelRules &rules)
{
    QList<Assignment> assignments;
    // The dictionary's entries are taken as they come: a row that repeats
    // one is dropped below, two equal dictionary entries cannot occur.
    if (rules.dictionaryCounts && dictionary) {
        for (const auto &[tab, name] : *dictionary) {
            if (!name.isEmpty() && name != kNotAvailable)
                assignments.append({name, tab, kActive});
        }
    }
    for (const Json &row : rows) {
        // Four cells or fewer are skipped, since the status is read from cell 4.
        if (RowCells::count(row) <= 4)
            continue;
        const Assignment found{RowCells::text(row, 0, kNotAvailable), RowCells::text(row, 1, kNotAvailable),
                               RowCells::text(row, 4, kActive)};
        if (found.name == kNotAvailable || found.tab == kNotAvailable)
            continue;
        // Exactly "active": "Active" is a reassigned row.
        if (!showAll && found.status != kActive)
            continue;
        // Only exact repeats of all three fields are dropped, so the same tab with another status
        // stays as a second chip.
        if (!assignments.contains(found))
            assignments.append(found);
    }
    qCDebug(lcClaims).noquote() << "🔄 Investigator assignments:" << assignments.size();

    QList<InvestigatorPanelEntry> entries;
    QStringList names;
    for (const Assignment &assignment : std::as_const(assignments)) {
        // `names` runs parallel to `entries`, so an index into one is an index into the other.
        qsizetype at = names.indexOf(assignment.name);
        if (at < 0) {
            InvestigatorPanelEntry entry;
            const QString wanted = matchKey(assignment.name, rules.trimmedNameMatch);
            for (const Json &record : records) {
                if (matchKey(recordText(record, "Investigators", {}), rules.trimmedNameMatch) == wanted) {
                    entry.record = record;
                    break;
                }
            }
            // No record matched: a stub keeps the name and shows N/A for contact and area.
            if (entry.record.is_null())
                entry.record = Json{{"Investigators", toUtf8(assignment.name)},
                                    {"Contact", "N/A"},
                                    {"Area of Operation", "N/A"}};
            names.append(assignment.name);
            entries.append(entry);
            at = entries.size() - 1;
        }
        entries[at].tabs.append({assignment.tab, assignment.status});
    }
    return entries;
}

// A non-empty dictionary is returned as it is. Otherwise each row's tab (cell 1) is paired with
// its name (cell 0). A later row on the same tab overwrites the name but keeps the tab's first
// position, so rows [A, T1], [B, T1], [C, T2] give (T1, B), (T2, C). Status is not read here.
TextPairs ClaimInvestigatorsPanel::currentAssignments(const ClaimRows &rows, const std::optional<TextPairs> &dictionary)
{
    if (dictionary && !dictionary->isEmpty())
        return *dictionary;
    TextPairs current;
    for (const Json &row : rows) {
        if (RowCells::count(row) < 2)
            continue;
        const QString name = RowCells::text(row, 0, kNotAvailable);
        const QString tab = RowCells::text(row, 1, kNotAvailable);
        if (name == kNotAvailable || tab == kNotAvailable)
            continue;
        auto held = std::find_if(current.begin(), current.end(), [&tab](const auto &pair) { return pair.first == tab; });
        if (held != current.end())
            held->second = name;
        else
            current.append({tab, name});
    }
    return current;
}

// Colours come from the rules' active or reassigned look. A reassigned chip's text gains "
// (Reassigned)".
InvestigatorChipLook ClaimInvestigatorsPanel::chipLook(const InvestigatorTabAssignment &tab,
                                                       const InvestigatorPanelRules &rules)
{
    InvestigatorChipLook look = tab.isActive() ? rules.activeChip : rules.reassignedChip;
    look.text = tab.isActive() ? tab.tab : tab.tab + QStringLiteral(" (Reassigned)");
    return look;
}

// m_source defaults to the service's fetch of all investigators. The closing redraw draws the
// panel before any claim has been set.
ClaimInvestigatorsPanel::ClaimInvestigatorsPanel(InvestigatorPanelRules rules, QWidget *parent)
    : QWidget(parent)
    , m_rules(std::move(rules))
    , m_source([] { return InvestigatorService::instance().fetchAllInvestigators(); })
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_head = new QWidget();
    auto *head = new QHBoxLayout(m_head);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Investigators"));
    title->setObjectName(QStringLiteral("sectionHeader"));
    AppTheme::textStyle(TextRole::titleLarge).withSize(20).withWeight(QFont::Bold).applyTo(title);
    head->addWidget(title, 1);
    m_toggle = iconButton(QString());
    m_refresh = iconButton(QStringLiteral("Refresh Investigator Details"));
    m_refresh->setIcon(PaintedIcon::icon(Glyph::refresh, AppColors::primary(), 22));
    m_reassign = iconButton(QStringLiteral("Reassign Investigators"));
    m_reassign->setIcon(PaintedIcon::icon(Glyph::pencil, AppColors::primary(), 22, PaintedIcon::Disabled::faded));
    head->addWidget(m_toggle);
    head->addWidget(m_refresh);
    head->addWidget(m_reassign);
    column->addWidget(m_head);
    applyToggleLook();

    m_loadingBox = new QFrame();
    m_loadingBox->setObjectName(QStringLiteral("investigatorsLoadingBox"));
    m_loadingBox->setStyleSheet(QStringLiteral("#investigatorsLoadingBox { background: #E0F7FA; border: 1px solid #E0E0E0;"
                                               " border-radius: 8px; }"));
    auto *boxRow = new QHBoxLayout(m_loadingBox);
    boxRow->setContentsMargins(16, 16, 16, 16);
    boxRow->addStretch(1);
    boxRow->addWidget(new ProgressRing(AppColors::primary(), 16));
    boxRow->addWidget(new QLabel(QStringLiteral("Loading...")));
    boxRow->addStretch(1);
    column->addWidget(m_loadingBox);

    m_empty = new QLabel(m_rules.emptyText);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).withItalic(true).applyTo(m_empty);
    m_empty->setWordWrap(true);
    // With kept entries the empty text is centred and added after the table (below); otherwise it
    // sits above the loading line and the table.
    if (m_rules.keepEntriesWithoutRows)
        m_empty->setAlignment(Qt::AlignCenter);
    else
        column->addWidget(m_empty);

    m_loading = new QWidget();
    m_loading->setObjectName(QStringLiteral("investigatorsLoading"));
    auto *loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new ProgressRing(AppColors::primary(), 16));
    loadingRow->addWidget(new QLabel(QStringLiteral("Loading investigator details...")), 1);
    column->addWidget(m_loading);

    m_table = new QFrame();
    m_table->setObjectName(QStringLiteral("investigatorsTable"));
    m_tableLayout = new QVBoxLayout(m_table);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    column->addWidget(m_table);
    // Under the column band where the band shows without rows.
    if (m_rules.keepEntriesWithoutRows)
        column->addWidget(m_empty);

    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowAll(!m_showAll); });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        auto task = refresh();
        QCoro::connect(std::move(task), this, [] {});
    });
    // Reassign only forwards the click as reassignRequested; the panel itself runs no
    // reassignment.
    connect(m_reassign, &QToolButton::clicked, this, &ClaimInvestigatorsPanel::reassignRequested);
    redraw();
}

// A container padded by 16 px in `fill`, named "Investigators" for accessibility; what it holds is
// decided by ContainerStyle.
QWidget *ClaimInvestigatorsPanel::inCard(const QColor &fill)
{
    ContainerStyle::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    options.color = fill;
    auto *box = new ContainerStyle(this, options);
    box->setAccessibleName(QStringLiteral("Investigators"));
    return box;
}

// The tooltip names what the next click does: while showing all, it offers "Show Active Only".
void ClaimInvestigatorsPanel::applyToggleLook()
{
    const QString tip = m_showAll ? QStringLiteral("Show Active Only") : QStringLiteral("Show All (Including Reassigned)");
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
    m_toggle->setIcon(m_showAll ? PaintedIcon::icon(Glyph::eye, m_rules.eyeShowingAll, 22)
                                : PaintedIcon::icon(Glyph::eyeOff, m_rules.eyeActiveOnly, 22));
}

// Non-empty rows are also stored with their dictionary in m_rowsKept and m_dictionaryKept, which
// rebuild uses for TPP when a later copy brings no rows. A copy without rows leaves the kept pair
// untouched.
void ClaimInvestigatorsPanel::setClaim(ClaimRows rows, std::optional<TextPairs> dictionary)
{
    m_rows = std::move(rows);
    m_dictionary = std::move(dictionary);
    if (!m_rows.isEmpty()) {
        m_rowsKept = m_rows;
        m_dictionaryKept = m_dictionary;
    }
    rebuild();
}

// m_loads is raised before the first redraw so the loading state shows during the fetch. Records
// are fetched when none are held or the rules do not cache. A thrown error leaves `fetched` empty,
// so the held records are cleared. If the panel went away during the fetch, nothing is touched.
QCoro::Task<> ClaimInvestigatorsPanel::load()
{
    QPointer<ClaimInvestigatorsPanel> self(this);
    ++m_loads;
    redraw();
    QList<Json> fetched;
    const bool fetch = !m_haveRecords || !m_rules.keepRecordsCache;
    if (fetch) {
        try {
            fetched = co_await m_source();
        } catch (const std::exception &error) {
            // The service answers an empty list on failure; anything else is only logged.
            qCWarning(lcClaims).noquote() << "❌ Error loading investigators: " + errorText(error);
        }
    }
    if (!self)
        co_return;
    if (fetch) {
        m_records = fetched;
        // An empty answer (unreachable service) is asked again next time.
        m_haveRecords = !fetched.isEmpty();
    }
    --m_loads;
    rebuild();
}

// m_source is copied before the await, so the call never needs the panel afterwards. Records are
// returned even if the panel is gone, and an empty list is a valid answer, distinct from nullopt.
// A failure gives nullopt, and its message is shown only while the panel still exists. m_records
// is never changed here.
QCoro::Task<std::optional<QList<Json>>> ClaimInvestigatorsPanel::recordsForReassignment()
{
    QPointer<ClaimInvestigatorsPanel> self(this);
    const RecordsSource source = m_source;
    try {
        QList<Json> records = co_await source();
        co_return records;
    } catch (const std::exception &error) {
        const QString reason = BackendAnswer::failureText(error);
        qCWarning(lcClaims).noquote() << "❌ Investigators for the reassignment could not be loaded: " + reason;
        if (self)
            MessageBar::show(self, QStringLiteral("Error loading investigators: ") + reason, MessageKind::failure,
                             std::chrono::seconds(4));
    }
    co_return std::nullopt;
}

// Clearing m_haveRecords forces a fetch even on a line that caches its records.
QCoro::Task<> ClaimInvestigatorsPanel::refresh()
{
    m_haveRecords = false;
    return load();
}

// Entries are rebuilt because showAll decides whether non-active rows become assignments.
void ClaimInvestigatorsPanel::setShowAll(bool showAll)
{
    if (m_showAll == showAll)
        return;
    m_showAll = showAll;
    applyToggleLook();
    rebuild();
}

// Only redraws; the entries stay as they are.
void ClaimInvestigatorsPanel::setOutsideLoading(bool loading)
{
    m_outsideLoading = loading;
    redraw();
}

// Unlocking releases the lock. Locking builds a ClickLock on the reassign button only when none is
// held, so a second lock call keeps the first.
void ClaimInvestigatorsPanel::setReassignLocked(bool locked)
{
    if (!locked)
        m_runLock.release();
    else if (!m_runLock.holds())
        m_runLock = ClickLock(m_reassign);
}

void ClaimInvestigatorsPanel::rebuild()
{
    // The TPP panel keeps what it showed when a copy comes without rows:
    // the entries of the last rows it had, joined with the records as they
    // are now (records that come after the rows went still fill them in).
    if (m_rules.keepEntriesWithoutRows && m_rows.isEmpty())
        m_entries = buildEntries(m_rowsKept, m_dictionaryKept, m_records, m_showAll, m_rules);
    else
        m_entries = buildEntries(m_rows, m_dictionary, m_records, m_showAll, m_rules);
    redraw();
}

// Loading counts only when there are rows. With the loading-box rule, the box alone shows while
// loading. Otherwise the head stays, the small loading line shows, and the table hides only under
// loadingReplacesBody. For example, TPP with no rows but kept entries shows the table and hides
// the empty text.
void ClaimInvestigatorsPanel::redraw()
{
    const bool noRows = m_rows.isEmpty();
    const bool loading = !noRows && isLoading();
    const bool box = loading && m_rules.loadingBoxReplacesPanel;
    const bool bandWithoutRows = m_rules.keepEntriesWithoutRows;
    const bool empty = noRows && (!bandWithoutRows || m_entries.isEmpty());
    m_loadingBox->setVisible(box);
    m_head->setVisible(!box);
    m_empty->setVisible(empty && !box);
    m_loading->setVisible(loading && !box);
    m_table->setVisible(!box && (bandWithoutRows || !noRows) && !(loading && m_rules.loadingReplacesBody));

    // Every row and divider is deleted first, so shownRows and chips only ever see the current
    // draw.
    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    // Rows drawn anew are reached by Tab where they stand, not after the window's other parts.
    const auto placeRows = qScopeGuard([this] { TabChain::placeAll(m_tableLayout); });
    if (empty && !bandWithoutRows)
        return;

    // The investigatorRow property marks data rows so shownRows skips the head. Cells beyond the
    // stretch list get stretch 1, and a divider line follows the row only when asked.
    const auto addRow = [this](const QList<QWidget *> &cells, bool head, bool divider,
                               const QList<int> &stretch = kColumnStretch) {
        auto *row = new QFrame();
        row->setProperty("investigatorRow", !head);
        if (head)
            row->setStyleSheet(QStringLiteral("background: #F5F5F5;"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);
        for (int i = 0; i < cells.size(); ++i)
            line->addWidget(cells[i], stretch.value(i, 1), Qt::AlignTop);
        m_tableLayout->addWidget(row);
        if (divider) {
            auto *rule = new QFrame();
            rule->setFrameShape(QFrame::HLine);
            rule->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            m_tableLayout->addWidget(rule);
        }
    };

    QList<QWidget *> heads;
    for (const QString &title : {QStringLiteral("Name"), QStringLiteral("Contact"), m_rules.thirdColumnTitle,
                                 QStringLiteral("Assigned Tasks")}) {
        auto *label = new QLabel(title);
        AppTheme::textStyle(TextRole::bodySmall).withSize(12).withWeight(QFont::Bold).applyTo(label);
        heads << label;
    }
    addRow(heads, true, false);

    // Entry rows get a divider between them but none after the last.
    if (!m_entries.isEmpty()) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const InvestigatorPanelEntry &entry = m_entries[i];
            const int lines = m_rules.nameAndAreaLines;
            addRow({cellLabel(entry.name(), lines), cellLabel(entry.contact(), 1), cellLabel(entry.area(), lines),
                    chipCell(entry.tabs)},
                   false, i + 1 < m_entries.size());
        }
        return;
    }
    // No entry at all: the rows as they are, without records.
    const QList<int> basicStretch{3, 2, 3, 4};
    for (const Json &row : std::as_const(m_rows)) {
        if (RowCells::count(row) < 2 || RowCells::text(row, 0) == kNotAvailable)
            continue;
        const QString name = RowCells::text(row, 0, kNotAvailable);
        const QString tab = RowCells::text(row, 1, kNotAvailable);
        switch (m_rules.basicRow) {
        case InvestigatorPanelRules::BasicRow::tabInContact:
            addRow({cellLabel(name, 2), cellLabel(tab, 1), cellLabel(kNotAvailable, 1, true),
                    cellLabel(kNotAvailable, 1, true)},
                   false, false);
            break;
        case InvestigatorPanelRules::BasicRow::oneChip:
            addRow({cellLabel(name, 2), cellLabel(QStringLiteral("See Team Management"), 1, true),
                    cellLabel(kNotAvailable, 1, true), chipCell({{tab, kActive}})},
                   false, true, basicStretch);
            break;
        // Each row of a name draws its own line carrying all of that name's tabs, so a name on two
        // rows appears twice, each line with both chips.
        case InvestigatorPanelRules::BasicRow::everyTabOfTheName: {
            // Every row of the name again, as the line has always shown it.
            QList<InvestigatorTabAssignment> tabs;
            for (const Json &other : std::as_const(m_rows)) {
                if (RowCells::count(other) >= 2 && RowCells::text(other, 0) == name) {
                    const QString label = RowCells::text(other, 1, kNotAvailable);
                    if (label != kNotAvailable)
                        tabs.append({label, kActive});
                }
            }
            addRow({cellLabel(name, 2), cellLabel(QStringLiteral("See Team Management"), 1, true),
                    cellLabel(kNotAvailable, 1, true), chipCell(tabs)},
                   false, true, basicStretch);
            break;
        }
        }
    }
}

// An empty tab list shows a muted "N/A". Otherwise the chips go into a flow layout that wraps
// them, each coloured by chipLook.
QWidget *ClaimInvestigatorsPanel::chipCell(const QList<InvestigatorTabAssignment> &tabs) const
{
    if (tabs.isEmpty())
        return cellLabel(kNotAvailable, 1, true);
    auto *cell = new QWidget();
    auto *flow = new FlowLayout(cell, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const InvestigatorTabAssignment &tab : tabs) {
        const InvestigatorChipLook look = chipLook(tab, m_rules);
        auto *chip = new QLabel(look.text);
        chip->setObjectName(QStringLiteral("investigatorChip"));
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3;"
                                           " border-radius: 12px; padding: 2px 8px; font-size: 10pt;"
                                           " font-weight: 500; }")
                                .arg(look.background.name(), look.border.name(), look.foreground.name()));
        flow->addWidget(chip);
    }
    return cell;
}

// Reads back the drawn data rows in layout order. A label child gives its text. Any other widget
// child, a chip cell, gives its chips' texts joined by " | ". The row's layout object is not a
// widget and is skipped.
QList<QStringList> ClaimInvestigatorsPanel::shownRows() const
{
    QList<QStringList> shown;
    for (int i = 0; i < m_tableLayout->count(); ++i) {
        QWidget *row = m_tableLayout->itemAt(i)->widget();
        if (!row || !row->property("investigatorRow").toBool())
            continue;
        QStringList cells;
        for (QObject *child : row->children()) {
            if (auto *label = qobject_cast<QLabel *>(child)) {
                cells << label->text();
            } else if (auto *holder = qobject_cast<QWidget *>(child)) {
                QStringList chipTexts;
                for (QLabel *chip : holder->findChildren<QLabel *>())
                    chipTexts << chip->text();
                cells << chipTexts.join(QStringLiteral(" | "));
            }
        }
        shown << cells;
    }
    return shown;
}

// Searches only the table, so these are the chips of the latest redraw.
QList<QLabel *> ClaimInvestigatorsPanel::chips() const
{
    return m_table->findChildren<QLabel *>(QStringLiteral("investigatorChip"));
}
