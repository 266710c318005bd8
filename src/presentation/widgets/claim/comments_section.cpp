/*
 * Turns a claim's comment records into a filtered, newest-first table and shows it in a card: a
 * teal header with the entry count, three filter chips, a "Clear all" button and one value picker
 * per filter, then the comments grid or, with no rows, an empty-state block. Each comment goes
 * through rowMapOf (fields read by position, date parsed), then extractCommentsFromClaim (shown
 * comments that pass every active filter, sorted). Every setter and filter handler that changes
 * state ends in redraw(), which rebuilds the list, hands any change to the grid through changeRows
 * so cells keep their comment, and then syncs chips, pickers and visibility to m_activeFilters and
 * the chosen values.
 */
#include "presentation/widgets/claim/comments_section.h"

#include "core/constants/app_constants.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "core/utils/logging.h"
#include "core/utils/stored_time.h"
#include "platform/clock.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/searchable_dropdown.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

using comments_section::CommentsGrid;
using comments_section::CommentRowMap;
using comments_section::SupportingDocumentsDataSource;

namespace {

// Date-only form, used when the raw text has no ':'; kDateTimeFormat is the 24-hour form kept in
// CommentRowMap::datetime.
const QString kDateFormat = QStringLiteral("d MMM yyyy");
const QString kDateTimeFormat = QStringLiteral("d MMM yyyy, HH:mm");

// English month abbreviations and AM/PM whatever the desktop's language.
const QLocale &english()
{
    // Built once on first use and shared by every call.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// An optional sign and digits only, so " 5" or "5a" are rejected; digits that overflow int also
// give nullopt, because toInt then fails.
std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// date: a real day was read; notNumbers: some part is not a whole number; noDate: three numbers
// that name no day.
enum class PartsRead { date, notNumbers, noDate };

// A day that does not exist stays unread: it is never rolled into another.
PartsRead readDate(const QStringList &parts, bool yearFirst, QDate &date)
{
    // Callers pass exactly three parts. Day first reads day/month/year, year first reads
    // year-month-day; "31/02/2024" gives three numbers but an invalid QDate, so noDate.
    std::optional<int> numbers[3];
    for (int i = 0; i < 3; ++i) {
        numbers[i] = wholeNumber(parts.at(i));
        if (!numbers[i])
            return PartsRead::notNumbers;
    }
    date = yearFirst ? QDate(*numbers[0], *numbers[1], *numbers[2]) : QDate(*numbers[2], *numbers[1], *numbers[0]);
    return date.isValid() ? PartsRead::date : PartsRead::noDate;
}

// The time written after the date ("15/05/2024 14:30"), when it is one.
QTime timeAfterDate(const QString &text)
{
    // No blank means no time: midnight. Only the first word after the date is read, and it must be
    // H:MM or H:MM:SS.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return QTime(0, 0);
    static const QRegularExpression clock(QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QString rest = text.mid(blank + 1).trimmed();
    const QString word = rest.section(QLatin1Char(' '), 0, 0);
    const QRegularExpressionMatch match = clock.match(word);
    if (!match.hasMatch())
        return QTime(0, 0);
    // An out-of-range time such as "25:00" makes an invalid QTime, which also falls back to
    // midnight.
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.hasCaptured(3) ? match.captured(3).toInt() : 0);
    return time.isValid() ? time : QTime(0, 0);
}

// Checkable, but redraw() sets the checked state from m_activeFilters after each click, so the
// chip always reflects the filter list rather than its own toggle.
QPushButton *chipButton(const QString &text, QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255, 255, 255, 51); color: white; border: 1px solid white;"
        " border-radius: 14px; padding: 4px 12px; }"
        "QPushButton:checked { background: white; color: #2EC4B6; font-weight: bold; }"
        "QPushButton:focus { border: 2px solid #FFE082; }"));
    return chip;
}

} // namespace

// ---- rows ----

QString CommentRowMap::dateCellText() const
{
    // Unparsed dates show their raw text with a warning sign. A ':' anywhere in the raw text picks
    // the 12-hour form: "15/05/2024 14:30" shows as "15 May 2024, 02:30 PM"; otherwise the
    // date-only datetime is shown.
    if (!parsed_datetime)
        return datetime_raw + QStringLiteral(" \u26A0\uFE0F");
    if (datetime_raw.contains(QLatin1Char(':')))
        return english().toString(*parsed_datetime, QStringLiteral("d MMM yyyy, hh:mm AP"));
    return datetime;
}

SupportingDocumentsDataSource::SupportingDocumentsDataSource(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SupportingDocumentsDataSource::setRows(QList<CommentRowMap> rows)
{
    // A full reset; the grid calls this inside changeRows, between saving and restoring its
    // per-row state.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString SupportingDocumentsDataSource::cellText(int row, int column) const
{
    // Out-of-range rows and unknown columns give an empty string; the date column shows
    // dateCellText rather than the stored datetime.
    if (row < 0 || row >= m_rows.size())
        return {};
    const CommentRowMap &map = m_rows.at(row);
    switch (column) {
    case DateTimeColumn: return map.dateCellText();
    case EventColumn: return map.event;
    case CommentColumn: return map.comment;
    case FromColumn: return map.from;
    case PartOfCaseColumn: return map.part_of_case;
    default: return {};
    }
}

int SupportingDocumentsDataSource::rowCount(const QModelIndex &parent) const
{
    // A flat table: valid parents have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SupportingDocumentsDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SupportingDocumentsDataSource::data(const QModelIndex &index, int role) const
{
    // Display and tooltip give the same text, so a cut-off cell can be read in full from its
    // tooltip.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default: return {};
    }
}

QVariant SupportingDocumentsDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the column headers have data; the vertical header is hidden by the grid anyway.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role == Qt::FontRole) {
        QFont font = AppTheme::baseFont();
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DateTimeColumn: return QStringLiteral("Date & Time");
    case EventColumn: return QStringLiteral("Event");
    case CommentColumn: return QStringLiteral("Comment");
    case FromColumn: return QStringLiteral("From");
    case PartOfCaseColumn: return QStringLiteral("Part of Case");
    default: return {};
    }
}

Qt::ItemFlags SupportingDocumentsDataSource::flags(const QModelIndex &index) const
{
    // Enabled but neither selectable nor editable, in line with the grid's NoSelection and
    // NoEditTriggers.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// ---- the section ----

ClaimDetailsCommentSection::ClaimDetailsCommentSection(ClaimRows comments, std::optional<QStringList> investigators,
                                                       ClaimTypes claimType, QWidget *parent)
    : QWidget(parent)
    , m_comments(std::move(comments))
    , m_investigators(std::move(investigators))
    , m_claimType(claimType)
{
    // Built from the card down, each widget inside its final parent.
    const auto [card, column] = ContainerStyle::columnIn(this);
    // Every widget below is parented to this inner widget or to the header panel, which is then
    // given to the card at the end.
    QWidget *inner = column->parentWidget();

    auto *panel = new QFrame(inner);
    panel->setObjectName(QStringLiteral("commentsHeader"));
    panel->setStyleSheet(QStringLiteral("QFrame#commentsHeader { background: #2EC4B6; border-top-left-radius: 8px;"
                                        " border-top-right-radius: 8px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(10);

    auto *titleRow = new QHBoxLayout();
    auto *icon = new QLabel(panel);
    icon->setPixmap(PaintedIcon::pixmap(Glyph::comment, Qt::white, 24));
    titleRow->addWidget(icon);
    titleRow->addWidget(new SelectableHeaderText(
        QStringLiteral("Comments"),
        AppTheme::textStyle(TextRole::titleLarge).withSize(20).withWeight(QFont::Bold).withColor(Qt::white), panel));
    titleRow->addStretch(1);
    m_entries = new QLabel(panel);
    AppTheme::textStyle(TextRole::bodyLarge).withSize(16).withColor(Qt::white).applyTo(m_entries);
    titleRow->addWidget(m_entries);
    panelLayout->addLayout(titleRow);

    auto *filterRow = new QHBoxLayout();
    filterRow->setSpacing(8);
    auto *filterLabel = new QLabel(QStringLiteral("Filter : "), panel);
    AppTheme::textStyle(TextRole::bodyLarge).withSize(16).withWeight(QFont::Bold).withColor(Qt::white)
        .applyTo(filterLabel);
    filterRow->addWidget(filterLabel);
    // The chip's text is the filter name itself: redraw() and filterChip() find chips by comparing
    // text with the names in m_activeFilters.
    for (const char *name : {kPartOfCase, kFrom, kDay}) {
        const QString filter = QString::fromLatin1(name);
        QPushButton *chip = chipButton(filter, panel);
        chip->setAccessibleDescription(QStringLiteral("Filter by ") + filter);
        connect(chip, &QPushButton::clicked, this, [this, filter] { toggleMainFilter(filter); });
        filterRow->addWidget(chip);
        m_chips.append(chip);
    }
    // Shown by redraw() only while some filter is active.
    m_clearAll = new QPushButton(QStringLiteral("Clear all"), panel);
    m_clearAll->setAutoDefault(false);
    m_clearAll->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #D32F2F; border: none;"
                                             " border-radius: 14px; padding: 4px 12px; }"
                                             "QPushButton:focus { border: 2px solid #FFE082; }"));
    connect(m_clearAll, &QPushButton::clicked, this, &ClaimDetailsCommentSection::clearAllFilters);
    filterRow->addWidget(m_clearAll);
    filterRow->addStretch(1);
    panelLayout->addLayout(filterRow);

    // The value pickers, always in this order whatever the order of activation.
    m_partBox = new QWidget(panel);
    auto *partLayout = new QHBoxLayout(m_partBox);
    partLayout->setContentsMargins(0, 0, 0, 0);
    m_partPicker = new QComboBox(m_partBox);
    m_partPicker->addItems(partOfCaseOptions());
    m_partPicker->setPlaceholderText(QStringLiteral("Choose part of case"));
    // Index -1 shows the placeholder. activated fires only on a user choice, so redraw() setting
    // the index does not call back into the filter.
    m_partPicker->setCurrentIndex(-1);
    m_partPicker->setAccessibleName(QString::fromLatin1(kPartOfCase));
    m_partPicker->setMinimumWidth(260);
    partLayout->addWidget(m_partPicker);
    partLayout->addStretch(1);
    // The options come from the claim type, cached by partOfCaseOptions().
    connect(m_partPicker, &QComboBox::activated, this,
            [this](int index) { onPartOfCaseFilterChanged(m_partPicker->itemText(index)); });
    panelLayout->addWidget(m_partBox);

    m_fromBox = new QWidget(panel);
    auto *fromLayout = new QHBoxLayout(m_fromBox);
    fromLayout->setContentsMargins(0, 0, 0, 0);
    SearchableDropdown::Options fromOptions;
    fromOptions.hint = QStringLiteral("Choose from");
    fromOptions.searchLabel = QStringLiteral("Search investigator name");
    m_fromPicker = new SearchableDropdown(fromOptions, m_fromBox);
    // Named by the choice or date they show; what they filter is their description.
    m_fromPicker->button()->setAccessibleDescription(QString::fromLatin1(kFrom));
    m_fromPicker->setMinimumWidth(260);
    fromLayout->addWidget(m_fromPicker);
    fromLayout->addStretch(1);
    connect(m_fromPicker, &SearchableDropdown::itemChosen, this,
            [this](const QString &value) { onFromFilterChanged(value); });
    panelLayout->addWidget(m_fromBox);

    // Its text is the chosen day or "Pick day", set by redraw().
    m_dayButton = new QPushButton(PaintedIcon::icon(Glyph::calendar, AppColors::onSurface()), QString(), panel);
    m_dayButton->setAutoDefault(false);
    m_dayButton->setAccessibleDescription(QString::fromLatin1(kDay));
    // The task is given to QCoro::connect with an empty callback, so the click handler does not
    // wait for the date dialog.
    connect(m_dayButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickDayDate(), this, [] {}); });
    panelLayout->addWidget(m_dayButton, 0, Qt::AlignLeft);
    column->addWidget(panel);

    // Owned by the section; the grid only views it.
    m_dataSource = new SupportingDocumentsDataSource(this);
    m_grid = new CommentsGrid(inner);
    m_grid->setModel(m_dataSource);
    column->addWidget(m_grid);

    // Shown in the grid's place when no comment passes the filters.
    m_emptyBlock = new QWidget(inner);
    auto *emptyLayout = new QVBoxLayout(m_emptyBlock);
    emptyLayout->setContentsMargins(16, 32, 16, 32);
    auto *emptyIcon = new QLabel(m_emptyBlock);
    emptyIcon->setPixmap(PaintedIcon::pixmap(Glyph::comment, AppColors::outline(), 64));
    emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto *emptyTitle = new QLabel(QStringLiteral("No comments available"), m_emptyBlock);
    AppTheme::textStyle(TextRole::titleMedium).withColor(AppColors::mutedText()).applyTo(emptyTitle);
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(QStringLiteral("Comments will appear here when added to the case"), m_emptyBlock);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(emptyText);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyBlock);

    card->setChild(inner);
    // The model starts empty, so any comments given to the constructor reach the grid through
    // changeRows here.
    redraw();
}

void ClaimDetailsCommentSection::setComments(ClaimRows comments)
{
    m_comments = std::move(comments);
    redraw();
}

void ClaimDetailsCommentSection::setInvestigators(std::optional<QStringList> investigators)
{
    m_investigators = std::move(investigators);
    redraw();
}

// "N/A" is also what rowMapOf stores for a missing date, so it never parses.
std::optional<QDateTime> ClaimDetailsCommentSection::parseCommentDate(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty() || text == QLatin1String("N/A"))
        return std::nullopt;
    // A stored timestamp is tried first; the slash and dash forms below are only read from the
    // first word.
    if (auto iso = StoredTime::read(text))
        return iso;

    const QString word = text.section(QLatin1Char(' '), 0, 0);
    QDate date;
    if (word.contains(QLatin1Char('/'))) {
        const QStringList parts = word.split(QLatin1Char('/'));
        if (parts.size() == 3) {
            // Slashes are day/month/year. A day that does not exist stops here; parts that are not
            // numbers go on to the dash check.
            const PartsRead read = readDate(parts, false, date);
            if (read == PartsRead::date)
                return QDateTime(date, timeAfterDate(text));
            if (read == PartsRead::noDate)
                return std::nullopt;
        }
    }
    if (word.contains(QLatin1Char('-'))) {
        const QStringList parts = word.split(QLatin1Char('-'));
        // A four-character first part means year first: "2024-05-15" and "15-05-2024" both give 15
        // May 2024, at midnight unless a time follows.
        if (parts.size() == 3 && readDate(parts, parts.at(0).size() == 4, date) == PartsRead::date)
            return QDateTime(date, timeAfterDate(text));
    }
    return std::nullopt;
}

CommentRowMap ClaimDetailsCommentSection::rowMapOf(const Json &comment)
{
    const QString missing = QStringLiteral("N/A");
    CommentRowMap map;
    // Fields are read by position, 0 to 4: date, part of case, event, from and comment, each "N/A"
    // when absent.
    map.datetime_raw = RowCells::text(comment, 0, missing);
    map.parsed_datetime = parseCommentDate(map.datetime_raw);
    // Mirrors parsed_datetime, so an unparsed row keeps its raw text in datetime as well.
    map.datetime_unparsed = !map.parsed_datetime.has_value();
    if (map.parsed_datetime)
        map.datetime = english().toString(*map.parsed_datetime, map.datetime_raw.contains(QLatin1Char(':'))
                                                                    ? kDateTimeFormat
                                                                    : kDateFormat);
    else
        map.datetime = map.datetime_raw;
    map.part_of_case = RowCells::text(comment, 1, missing);
    map.event = RowCells::text(comment, 2, missing);
    map.from = RowCells::text(comment, 3, missing);
    map.comment = RowCells::text(comment, 4, missing);
    return map;
}

bool ClaimDetailsCommentSection::shouldIncludeComment(const CommentRowMap &row) const
{
    // No active filters keeps every row.
    if (m_activeFilters.isEmpty())
        return true;
    // Each active filter needs its chosen value: a chip turned on with nothing picked yet matches
    // no row, so the grid shows 0 entries until a value is chosen.
    if (m_activeFilters.contains(QLatin1String(kPartOfCase))
        && (!m_selectedPartOfCase || *m_selectedPartOfCase != row.part_of_case))
        return false;
    if (m_activeFilters.contains(QLatin1String(kFrom)) && (!m_selectedFrom || *m_selectedFrom != row.from))
        return false;
    // The day filter compares the date only, ignoring time, and always drops undated comments.
    if (m_activeFilters.contains(QLatin1String(kDay))
        && (!m_selectedDay || !row.parsed_datetime || row.parsed_datetime->date() != *m_selectedDay))
        return false;
    return true;
}

QList<CommentRowMap> ClaimDetailsCommentSection::extractCommentsFromClaim() const
{
    QList<CommentRowMap> rows;
    for (const Json &comment : m_comments) {
        // Hidden comments are skipped before any filter or parse result is considered.
        if (!CommentRow::isShown(comment))
            continue;
        CommentRowMap map = rowMapOf(comment);
        if (shouldIncludeComment(map))
            rows.append(std::move(map));
    }
    // Dated comments newest first, undated ones after them.
    std::stable_sort(rows.begin(), rows.end(), [](const CommentRowMap &a, const CommentRowMap &b) {
        // Two dated rows: the newer first. A dated row always comes before an undated one; undated
        // rows among themselves, and equal times, keep their input order because the sort is
        // stable.
        if (a.parsed_datetime && b.parsed_datetime)
            return *a.parsed_datetime > *b.parsed_datetime;
        return a.parsed_datetime.has_value() && !b.parsed_datetime.has_value();
    });
    return rows;
}

QString ClaimDetailsCommentSection::extractLastTwoWords(const QString &name)
{
    // Empty gives empty; one or two words give the trimmed name as it is, inner blanks included.
    if (name.isEmpty())
        return {};
    const QString trimmed = name.trimmed();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    if (words.size() < 3)
        return trimmed;
    // Three or more words give the last two joined by one space: "A B C D" gives "C D".
    return words.at(words.size() - 2) + QLatin1Char(' ') + words.last();
}

QStringList ClaimDetailsCommentSection::fromFilterOptions() const
{
    // Names that shorten to the same option appear once; with no investigator list the picker is
    // empty.
    QStringList options;
    for (const QString &name : m_investigators.value_or(QStringList())) {
        const QString option = extractLastTwoWords(name);
        if (!options.contains(option))
            options.append(option);
    }
    // QString ordering compares UTF-16 values, so capitals sort before lowercase letters.
    std::sort(options.begin(), options.end());
    return options;
}

const QStringList &ClaimDetailsCommentSection::partOfCaseOptions() const
{
    // Filled once per section, on the constructor's first call; the claim type does not change
    // after construction.
    if (!m_partOfCaseOptions) {
        switch (m_claimType) {
        case ClaimTypes::health:
            m_partOfCaseOptions = QStringList{QStringLiteral("Insured Tab"), QStringLiteral("Hospital Tab"),
                                              QStringLiteral("Pharmacy Tab"), QStringLiteral("Pathology Tab"),
                                              QStringLiteral("Radiology Tab"), QStringLiteral("Other Consultation Tab"),
                                              QStringLiteral("Occupation Tab")};
            break;
        case ClaimTypes::motor:
            m_partOfCaseOptions = QStringList{QStringLiteral("Insured Tab"), QStringLiteral("Driver Tab"),
                                              QStringLiteral("Garage Tab"), QStringLiteral("Spot Tab"),
                                              QStringLiteral("Police Tab"), QStringLiteral("Hospital Tab")};
            break;
        case ClaimTypes::tpp:
            m_partOfCaseOptions = QStringList{QStringLiteral("Insured Tab"), QStringLiteral("Driver Tab"),
                                              QStringLiteral("Garage Tab"), QStringLiteral("Applicant Tab"),
                                              QStringLiteral("Spot Tab"), QStringLiteral("Police Tab"),
                                              QStringLiteral("Court Visit Tab"), QStringLiteral("Hospital Tab")};
            break;
        }
    }
    return *m_partOfCaseOptions;
}

void ClaimDetailsCommentSection::toggleMainFilter(const QString &filter)
{
    // Turning a filter off also forgets its picked value, so turning it on again starts with
    // nothing chosen.
    if (m_activeFilters.contains(filter)) {
        m_activeFilters.removeAll(filter);
        if (filter == QLatin1String(kDay))
            m_selectedDay.reset();
        else if (filter == QLatin1String(kPartOfCase))
            m_selectedPartOfCase.reset();
        else if (filter == QLatin1String(kFrom))
            m_selectedFrom.reset();
    } else {
        // Turning a filter on only shows its picker; see shouldIncludeComment for what that does
        // to the rows.
        m_activeFilters.append(filter);
    }
    redraw();
}

void ClaimDetailsCommentSection::onPartOfCaseFilterChanged(const std::optional<QString> &value)
{
    // A value turns its filter on; nullopt turns it off but leaves the chip in the list only if it
    // was never there.
    m_selectedPartOfCase = value;
    if (value && !m_activeFilters.contains(QLatin1String(kPartOfCase)))
        m_activeFilters.append(QString::fromLatin1(kPartOfCase));
    if (!value)
        m_activeFilters.removeAll(QString::fromLatin1(kPartOfCase));
    redraw();
}

void ClaimDetailsCommentSection::onFromFilterChanged(const std::optional<QString> &value)
{
    // Same rule as the part-of-case picker, for the investigator chosen.
    m_selectedFrom = value;
    if (value && !m_activeFilters.contains(QLatin1String(kFrom)))
        m_activeFilters.append(QString::fromLatin1(kFrom));
    if (!value)
        m_activeFilters.removeAll(QString::fromLatin1(kFrom));
    redraw();
}

QCoro::Task<> ClaimDetailsCommentSection::pickDayDate()
{
    // The section can be deleted while the dialog is open; the guard is checked before any member
    // is touched again.
    QPointer<ClaimDetailsCommentSection> self(this);
    const QDate today = Clock::today();
    const QDate initial = m_selectedDay.value_or(today);
    // Days from 1 Jan 2000 up to today can be picked; the dialog opens on the current pick, or on
    // today.
    const QDate first(2000, 1, 1);
    const std::optional<QDate> picked = co_await DateTimePickers::pickDate(this, initial, first, today);
    // A cancelled dialog changes nothing and does not redraw.
    if (!self || !picked)
        co_return;
    m_selectedDay = *picked;
    if (!m_activeFilters.contains(QLatin1String(kDay)))
        m_activeFilters.append(QString::fromLatin1(kDay));
    // Logged at midnight of the picked day, in a fixed sortable form.
    qCInfo(lcUi).noquote() << QStringLiteral("Selected day filter: ")
                                  + QDateTime(*picked, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    redraw();
}

void ClaimDetailsCommentSection::clearAllFilters()
{
    // Resets every filter and chosen value in one step, with a single redraw.
    m_activeFilters.clear();
    m_selectedPartOfCase.reset();
    m_selectedFrom.reset();
    m_selectedDay.reset();
    redraw();
}

QPushButton *ClaimDetailsCommentSection::filterChip(const QString &filter) const
{
    // Matches on the chip's text, which is the filter name; null for any other name.
    for (QPushButton *chip : m_chips) {
        if (chip->text() == filter)
            return chip;
    }
    return nullptr;
}

void ClaimDetailsCommentSection::redraw()
{
    // Rebuilt from m_comments and the filters each time; comparing with the model's rows skips
    // changeRows when nothing shown changed.
    const QList<CommentRowMap> rows = extractCommentsFromClaim();
    // The rows shown keep their cells: a new list of investigators or an
    // equal copy of the claim changes the pickers only.
    if (rows != m_dataSource->rows()) {
        // Where each comment went: a row showing the same comment keeps its
        // place; a comment that moved is found by which of its equal copies
        // it was (the k-th stays the k-th).
        const QList<CommentRowMap> before = m_dataSource->rows();
        // For before = [A, B, A] and rows = [A, A]: row 0 stays 0; row 1 (B) is gone, -1; row 2 is
        // the second A before it, so it maps to the second A now, row 1.
        const auto rowNow = [&](int row) {
            if (row < 0 || row >= before.size())
                return -1;
            const CommentRowMap &comment = before.at(row);
            if (row < rows.size() && rows.at(row) == comment)
                return row;
            // How many equal comments precede this row before the change; the loop then returns
            // the position of the same-numbered equal comment in the new list.
            qsizetype copy = std::count(before.cbegin(), before.cbegin() + row, comment);
            for (int now = 0; now < rows.size(); ++now) {
                if (rows.at(now) == comment && copy-- == 0)
                    return now;
            }
            return -1;
        };
        // rowNow and the reset lambda capture locals by reference, so they are only valid during
        // this call.
        m_grid->changeRows(rowNow, [&] { m_dataSource->setRows(rows); });
    }
    // The count is of the rows that pass the filters, not of all comments.
    m_entries->setText(QStringLiteral("%1 entries").arg(rows.size()));
    m_grid->setVisible(!rows.isEmpty());
    m_emptyBlock->setVisible(rows.isEmpty());

    for (QPushButton *chip : m_chips)
        chip->setChecked(m_activeFilters.contains(chip->text()));
    m_clearAll->setVisible(!m_activeFilters.isEmpty());

    m_partBox->setVisible(m_activeFilters.contains(QLatin1String(kPartOfCase)));
    // findText gives -1 for a value not in the list, which shows the placeholder.
    m_partPicker->setCurrentIndex(m_selectedPartOfCase ? m_partPicker->findText(*m_selectedPartOfCase) : -1);

    m_fromBox->setVisible(m_activeFilters.contains(QLatin1String(kFrom)));
    // The options are rebuilt on every redraw, so a new investigator list shows at once.
    m_fromPicker->setItems(fromFilterOptions());
    m_fromPicker->setSelectedItem(m_selectedFrom);

    m_dayButton->setVisible(m_activeFilters.contains(QLatin1String(kDay)));
    // Shown in the same date-only English form as the grid's dates.
    m_dayButton->setText(m_selectedDay ? english().toString(*m_selectedDay, kDateFormat) : QStringLiteral("Pick day"));
}

QWidget *ClaimDetailsCommentSection::cellWidget(int row, int column) const
{
    // Null while that row has no cells near the grid's view.
    return m_grid->cellWidget(row, column);
}
