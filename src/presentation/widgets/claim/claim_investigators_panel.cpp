#include "presentation/widgets/claim/claim_investigators_panel.h"

#include "core/constants/app_constants.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/investigator_service.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/flow_layout.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNotAvailable = QStringLiteral("N/A");
const QString kActive = QStringLiteral("active");
const QList<int> kColumnStretch{2, 2, 5, 7};

QString recordText(const Json &record, const char *key, const QString &missing)
{
    const Json *value = JsonRead::find(record, key);
    if (!value || value->is_null())
        return missing;
    return jsonValueText(*value);
}

QString matchKey(const QString &name, bool trimmed) { return trimmed ? name.trimmed() : name; }

struct Assignment {
    QString name;
    QString tab;
    QString status;
    bool operator==(const Assignment &) const = default;
};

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

QString InvestigatorPanelEntry::name() const { return recordText(record, "Investigators", QStringLiteral("Unknown")); }
QString InvestigatorPanelEntry::contact() const { return recordText(record, "Contact", kNotAvailable); }
QString InvestigatorPanelEntry::area() const { return recordText(record, "Area of Operation", kNotAvailable); }

const InvestigatorPanelRules &InvestigatorPanelRules::health()
{
    static const InvestigatorPanelRules rules = [] {
        InvestigatorPanelRules r;
        r.caseOf = QStringLiteral("HEALTH");
        r.partsOfCase = AppConstants::healthPartsOfCase();
        return r;
    }();
    return rules;
}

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
        if (RowCells::count(row) <= 4)
            continue;
        const Assignment found{RowCells::text(row, 0, kNotAvailable), RowCells::text(row, 1, kNotAvailable),
                               RowCells::text(row, 4, kActive)};
        if (found.name == kNotAvailable || found.tab == kNotAvailable)
            continue;
        // Exactly "active": "Active" is a reassigned row.
        if (!showAll && found.status != kActive)
            continue;
        if (!assignments.contains(found))
            assignments.append(found);
    }
    qCDebug(lcClaims).noquote() << "🔄 Investigator assignments:" << assignments.size();

    QList<InvestigatorPanelEntry> entries;
    QStringList names;
    for (const Assignment &assignment : std::as_const(assignments)) {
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

InvestigatorChipLook ClaimInvestigatorsPanel::chipLook(const InvestigatorTabAssignment &tab,
                                                       const InvestigatorPanelRules &rules)
{
    InvestigatorChipLook look = tab.isActive() ? rules.activeChip : rules.reassignedChip;
    look.text = tab.isActive() ? tab.tab : tab.tab + QStringLiteral(" (Reassigned)");
    return look;
}

ClaimInvestigatorsPanel::ClaimInvestigatorsPanel(InvestigatorPanelRules rules, QWidget *parent)
    : QWidget(parent)
    , m_rules(std::move(rules))
    , m_source([] { return InvestigatorService::instance().fetchAllInvestigators(); })
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *head = new QHBoxLayout();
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
    column->addLayout(head);
    applyToggleLook();

    m_empty = new QLabel(m_rules.emptyText);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).withItalic(true).applyTo(m_empty);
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

    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowAll(!m_showAll); });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        auto task = refresh();
        QCoro::connect(std::move(task), this, [] {});
    });
    connect(m_reassign, &QToolButton::clicked, this, &ClaimInvestigatorsPanel::reassignRequested);
    redraw();
}

void ClaimInvestigatorsPanel::applyToggleLook()
{
    const QString tip = m_showAll ? QStringLiteral("Show Active Only") : QStringLiteral("Show All (Including Reassigned)");
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
    m_toggle->setIcon(m_showAll ? PaintedIcon::icon(Glyph::eye, m_rules.eyeShowingAll, 22)
                                : PaintedIcon::icon(Glyph::eyeOff, m_rules.eyeActiveOnly, 22));
}

void ClaimInvestigatorsPanel::setClaim(ClaimRows rows, std::optional<TextPairs> dictionary)
{
    m_rows = std::move(rows);
    m_dictionary = std::move(dictionary);
    rebuild();
}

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

QCoro::Task<> ClaimInvestigatorsPanel::refresh()
{
    m_haveRecords = false;
    return load();
}

void ClaimInvestigatorsPanel::setShowAll(bool showAll)
{
    if (m_showAll == showAll)
        return;
    m_showAll = showAll;
    applyToggleLook();
    rebuild();
}

void ClaimInvestigatorsPanel::setOutsideLoading(bool loading)
{
    m_outsideLoading = loading;
    redraw();
}

void ClaimInvestigatorsPanel::setReassignLocked(bool locked)
{
    m_reassignLocked = locked;
    m_reassign->setEnabled(!locked);
}

void ClaimInvestigatorsPanel::rebuild()
{
    m_entries = buildEntries(m_rows, m_dictionary, m_records, m_showAll, m_rules);
    redraw();
}

void ClaimInvestigatorsPanel::redraw()
{
    const bool empty = m_rows.isEmpty();
    const bool loading = !empty && isLoading();
    m_empty->setVisible(empty);
    m_loading->setVisible(loading);
    m_table->setVisible(!empty && !(loading && m_rules.loadingReplacesBody));

    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    if (empty)
        return;

    const auto addRow = [this](const QList<QWidget *> &cells, bool head, bool divider) {
        auto *row = new QFrame();
        row->setProperty("investigatorRow", !head);
        if (head)
            row->setStyleSheet(QStringLiteral("background: #F5F5F5;"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);
        for (int i = 0; i < cells.size(); ++i)
            line->addWidget(cells[i], kColumnStretch.value(i, 1), Qt::AlignTop);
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

    if (!m_entries.isEmpty()) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const InvestigatorPanelEntry &entry = m_entries[i];
            QWidget *tasks = nullptr;
            if (entry.tabs.isEmpty()) {
                tasks = cellLabel(kNotAvailable, 1, true);
            } else {
                tasks = new QWidget();
                auto *flow = new FlowLayout(tasks, 4);
                flow->setContentsMargins(0, 0, 0, 0);
                for (const InvestigatorTabAssignment &tab : entry.tabs) {
                    const InvestigatorChipLook look = chipLook(tab, m_rules);
                    auto *chip = new QLabel(look.text);
                    chip->setObjectName(QStringLiteral("investigatorChip"));
                    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid %2; color: %3;"
                                                       " border-radius: 12px; padding: 2px 8px; font-size: 10pt;"
                                                       " font-weight: 500; }")
                                            .arg(look.background.name(), look.border.name(), look.foreground.name()));
                    flow->addWidget(chip);
                }
            }
            addRow({cellLabel(entry.name(), 2), cellLabel(entry.contact(), 1), cellLabel(entry.area(), 2), tasks},
                   false, i + 1 < m_entries.size());
        }
        return;
    }
    // No entry at all: the rows as they are, without records.
    for (const Json &row : std::as_const(m_rows)) {
        if (RowCells::count(row) < 2 || RowCells::text(row, 0) == kNotAvailable)
            continue;
        addRow({cellLabel(RowCells::text(row, 0, kNotAvailable), 2), cellLabel(RowCells::text(row, 1, kNotAvailable), 1),
                cellLabel(kNotAvailable, 1, true), cellLabel(kNotAvailable, 1, true)},
               false, false);
    }
}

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

QList<QLabel *> ClaimInvestigatorsPanel::chips() const
{
    return m_table->findChildren<QLabel *>(QStringLiteral("investigatorChip"));
}
