/*
 * Shows a claim's appointments as a card: a header with a title, a cancelled-rows toggle and a
 * refresh button, a thin busy bar, an empty-state label, and a table that redraw() rebuilds from
 * m_rows each time the rows or the toggle change. The static accessors read one field from a row
 * that is either an object (by key) or an array (by position) and fall back when it is missing. A
 * refresh reads the claim number and case from m_claim, fetches new rows, replaces m_rows through
 * setRows() and then emits appointmentsReplaced. m_refreshing counts refreshes that are still
 * running, so the busy bar stays up until the last one ends.
 */
#include "presentation/widgets/claim/appointments_table.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "core/utils/logging.h"
#include "data/services/appointment_service.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/common/tab_chain.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMissing = QStringLiteral("N/A");
const QString kScheduled = QStringLiteral("scheduled");
const QColor kCompletedGreen = QColor::fromRgba(0xFF009905);
const QColor kCardBlue = QColor::fromRgba(0xFFE0F3FF);
// Person and place take two shares of the width, the other four one each.
constexpr int kStretch[] = {2, 2, 1, 1, 1, 1};

// Object rows are read by key and array rows by index. A missing, null or blank value (after
// trimming) gives the fallback; for example {"status": "  "} read for the status yields
// "scheduled".
QString readField(const Json &row, const char *key, int index, const QString &fallback)
{
    QString text;
    if (row.is_object()) {
        const auto it = row.find(key);
        if (it != row.end() && !it->is_null())
            text = jsonValueText(*it);
    } else if (row.is_array()) {
        if (index < static_cast<int>(row.size()) && !row[static_cast<size_t>(index)].is_null())
            text = jsonValueText(row[static_cast<size_t>(index)]);
    }
    text = text.trimmed();
    return text.isEmpty() ? fallback : text;
}

// Cancelled is tested before completed, so a row's colour follows that order; any other status is
// drawn bold black.
TextStyle styleFor(const Json &row)
{
    const TextStyle base = AppTheme::textStyle(TextRole::bodySmall).withSize(12);
    if (AppointmentsTable::isCancelled(row))
        return base.withColor(AppColors::mutedText());
    if (AppointmentsTable::isCompleted(row))
        return base.withColor(kCompletedGreen);
    return base.withColor(Qt::black).withWeight(QFont::Bold);
}

// Detaching the widget right away takes it out of m_table's children at once, so findChildren
// searches and painting no longer see it while deleteLater waits for the event loop.
void retire(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

QString TimeUtils::toAmPm(const QString &text)
{
    // Only the text before the first ':' is read as the hour, and only the minutes after it are
    // kept: "13:45" gives "1:45 PM" and "09:05:30" gives "9:05 AM".
    if (text.isEmpty())
        return text;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return text;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    qint64 hour = 0;
    // An hour that is not a whole number stays 0, so "ab:10" gives "12:10 AM".
    if (whole.match(parts.at(0)).hasMatch()) {
        bool ok = false;
        hour = parts.at(0).toLongLong(&ok);
        if (!ok)
            hour = 0;
    }
    // Adding 12 before the second modulo keeps the result between 0 and 11 even when hour is
    // negative; 0 is then shown as 12.
    qint64 twelve = ((hour % 12) + 12) % 12;
    if (twelve == 0)
        twelve = 12;
    return QStringLiteral("%1:%2 %3").arg(twelve).arg(parts.at(1), hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

AppointmentsTable::AppointmentsTable(ClaimRows appointments, Json claim, QString defaultCaseOf, QWidget *parent)
    : QWidget(parent)
    , m_rows(std::move(appointments))
    , m_claim(std::move(claim))
    , m_defaultCaseOf(std::move(defaultCaseOf))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The header, busy bar, empty label and table are built inside inner, which the ContainerStyle
    // card then wraps with blue fill and 16 px padding.
    auto *inner = new QWidget();
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout();
    header->addWidget(new SelectableHeaderText(
        QStringLiteral("Appointments"),
        AppTheme::textStyle(TextRole::titleLarge).withSize(20).withWeight(QFont::Bold).withColor(Qt::black), inner));
    header->addStretch(1);
    m_toggle = new QToolButton(inner);
    m_toggle->setAutoRaise(true);
    m_toggle->setIconSize(QSize(22, 22));
    m_toggle->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_toggle);
    header->addSpacing(12);
    m_refresh = new QToolButton(inner);
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(PaintedIcon::icon(Glyph::refresh, Qt::black, 22));
    m_refresh->setIconSize(QSize(22, 22));
    m_refresh->setToolTip(QStringLiteral("Refresh Appointments"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh Appointments"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_progress = new QProgressBar(inner);
    // A range of 0 to 0 makes QProgressBar show a busy indicator with no fixed value.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->setAccessibleName(QStringLiteral("Refreshing appointments"));
    m_progress->hide();
    column->addWidget(m_progress);

    m_empty = new QLabel(QStringLiteral("No appointments found."), inner);
    m_empty->setAlignment(Qt::AlignCenter);
    AppTheme::textStyle(TextRole::bodyLarge).withSize(16).withColor(AppColors::mutedText()).applyTo(m_empty);
    column->addWidget(m_empty);

    m_table = new QWidget(inner);
    m_tableLayout = new QVBoxLayout(m_table);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    column->addWidget(m_table);

    ContainerStyle::Options card;
    card.color = kCardBlue;
    card.padding = QMargins(16, 16, 16, 16);
    outer->addWidget(new ContainerStyle(inner, card, this));

    // The toggle's icon and tooltip are not set here; redraw() sets them from m_showCancelled.
    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowCancelled(!m_showCancelled); });
    // The task runs on its own, and QCoro::connect ties its completion to this widget's lifetime;
    // the empty callback discards the result.
    connect(m_refresh, &QToolButton::clicked, this, [this] { QCoro::connect(refreshAppointments(), this, [] {}); });
    redraw();
}

void AppointmentsTable::setClaim(Json claim, QString defaultCaseOf)
{
    m_claim = std::move(claim);
    m_defaultCaseOf = std::move(defaultCaseOf);
}

// This returns a copy. Row indices used by rowTexts and rowCells count these visible rows, not
// m_rows.
ClaimRows AppointmentsTable::visibleRows() const
{
    if (m_showCancelled)
        return m_rows;
    ClaimRows visible;
    for (const Json &row : m_rows) {
        if (!isCancelled(row))
            visible.append(row);
    }
    return visible;
}

void AppointmentsTable::setShowCancelled(bool show)
{
    m_showCancelled = show;
    redraw();
}

void AppointmentsTable::setRows(ClaimRows rows)
{
    m_rows = std::move(rows);
    redraw();
}

QString AppointmentsTable::dateOf(const Json &row) { return readField(row, "appointment_date", 0, kMissing); }
QString AppointmentsTable::timeOf(const Json &row) { return readField(row, "appointment_time", 1, kMissing); }
QString AppointmentsTable::nameOf(const Json &row) { return readField(row, "contact_name", 2, kMissing); }
QString AppointmentsTable::locationOf(const Json &row) { return readField(row, "location", 3, kMissing); }
QString AppointmentsTable::phoneOf(const Json &row) { return readField(row, "contact_number", 4, kMissing); }
QString AppointmentsTable::statusOf(const Json &row) { return readField(row, "status", 5, kScheduled); }
bool AppointmentsTable::isCancelled(const Json &row) { return statusOf(row).toLower() == QLatin1String("cancelled"); }
bool AppointmentsTable::isCompleted(const Json &row) { return statusOf(row).toLower() == QLatin1String("completed"); }

QString AppointmentsTable::claimNumberOf(const Json &claim)
{
    if (!claim.is_object())
        return {};
    for (const char *key : {"claim_no", "_id", "id", "form_id"}) {
        const auto it = claim.find(key);
        if (it != claim.end() && !it->is_null())
            return jsonValueText(*it);
    }
    return {};
}

QString AppointmentsTable::caseOfClaim(const Json &claim, const QString &fallback)
{
    if (!claim.is_object())
        return fallback;
    for (const char *key : {"claim_of", "case_of"}) {
        const auto it = claim.find(key);
        if (it != claim.end() && !it->is_null())
            return jsonValueText(*it);
    }
    return fallback;
}

// The table is torn down and rebuilt from scratch on every call. When no row is visible, the
// heading is not built and m_heading stays null, so headings() then returns an empty list.
void AppointmentsTable::redraw()
{
    m_toggle->setIcon(m_showCancelled ? PaintedIcon::icon(Glyph::eye, AppColors::mutedText(), 22)
                                      : PaintedIcon::icon(Glyph::eyeOff, Qt::black, 22));
    const QString tip = m_showCancelled ? QStringLiteral("Hide cancelled") : QStringLiteral("Show cancelled");
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
    m_progress->setVisible(m_refreshing > 0);

    const ClaimRows visible = visibleRows();
    m_empty->setVisible(visible.isEmpty());
    m_table->setVisible(!visible.isEmpty());
    // takeAt(0) empties the layout item by item; the heading, the dividers and the row widgets are
    // all retired this way.
    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        if (QWidget *old = item->widget())
            retire(old);
        delete item;
    }
    m_rowWidgets.clear();
    m_heading = nullptr;
    if (visible.isEmpty())
        return;

    auto *heading = new QFrame(m_table);
    heading->setObjectName(QStringLiteral("appointmentsHeading"));
    heading->setStyleSheet(QStringLiteral("QFrame#appointmentsHeading { background: #F5F5F5;"
                                          " border-bottom: 1px solid #BDBDBD; }"));
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(8, 8, 8, 8);
    const TextStyle headingStyle = AppTheme::textStyle(TextRole::bodySmall).withSize(12).withWeight(QFont::Bold);
    const QStringList titles{QStringLiteral("Person Name"), QStringLiteral("Location"), QStringLiteral("Date"),
                             QStringLiteral("Time"), QStringLiteral("Contact Number"), QStringLiteral("Status")};
    for (int i = 0; i < titles.size(); ++i)
        headingRow->addWidget(new SelectableFormText(titles.at(i), headingStyle, heading), kStretch[i]);
    m_tableLayout->addWidget(heading);
    m_heading = heading;

    for (int r = 0; r < visible.size(); ++r) {
        const Json &row = visible.at(r);
        // A divider goes between rows only, never above the first, so m_rowWidgets holds just the
        // row lines and index r matches the visible row r.
        if (r > 0) {
            auto *divider = new QFrame(m_table);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            divider->setFixedHeight(1);
            m_tableLayout->addWidget(divider);
        }
        auto *line = new QWidget(m_table);
        line->setObjectName(QStringLiteral("appointmentRow"));
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(8, 8, 8, 8);
        const TextStyle style = styleFor(row);
        // The time cell shows the 12-hour form; timeOf itself still returns the raw text.
        const QStringList texts{nameOf(row),  locationOf(row), dateOf(row), TimeUtils::toAmPm(timeOf(row)),
                                phoneOf(row), statusOf(row)};
        for (int i = 0; i < texts.size(); ++i) {
            auto *cell = new SelectableDataText(texts.at(i), style, std::nullopt, line);
            cell->setWordWrap(true);
            cells->addWidget(cell, kStretch[i]);
        }
        m_tableLayout->addWidget(line);
        m_rowWidgets.append(line);
    }
    // Rows drawn anew are reached by Tab where they stand, not after the window's other parts.
    TabChain::placeAll(m_tableLayout);
}

QStringList AppointmentsTable::headings() const
{
    QStringList titles;
    if (!m_heading)
        return titles;
    for (auto *text : m_heading->findChildren<SelectableFormText *>())
        titles << text->text();
    return titles;
}

QList<QLabel *> AppointmentsTable::rowCells(int index) const
{
    QList<QLabel *> cells;
    // value() gives null for an index outside the shown rows, which yields an empty list. Only
    // direct children of the row widget are searched.
    if (QWidget *row = m_rowWidgets.value(index))
        cells = row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    return cells;
}

QStringList AppointmentsTable::rowTexts(int index) const
{
    QStringList texts;
    for (QLabel *cell : rowCells(index))
        texts << cell->text();
    return texts;
}

// The QPointer detects whether the widget was destroyed while the fetch was awaited; after that,
// no member is touched. Raising the counter before the fetch lets overlapping refreshes keep the
// bar visible until the last one ends.
QCoro::Task<> AppointmentsTable::refreshAppointments()
{
    QPointer<AppointmentsTable> self(this);
    ++m_refreshing;
    m_progress->setVisible(true);

    QString failure;
    bool failed = false;
    try {
        const QString formId = claimNumberOf(m_claim);
        // A claim without any usable id fails through the same path as a fetch error, so the user
        // sees "Refresh failed: Form ID not found for refresh".
        if (formId.isEmpty())
            throw TextException::withMessage(QStringLiteral("Form ID not found for refresh"));
        const QString caseOf = caseOfClaim(m_claim, m_defaultCaseOf);
        const ClaimRows rows = co_await AppointmentService::fetchAppointments(formId, caseOf);
        if (!self)
            co_return;
        // setRows redraws before the signal is sent, so receivers already find the table showing
        // the new rows.
        setRows(rows);
        Q_EMIT appointmentsReplaced(rows);
    } catch (...) {
        // Only the text and a flag are kept here, so the single self check that follows covers
        // both the success and the failure path.
        failure = errorText(std::current_exception());
        failed = true;
    }
    // A destroyed widget ends the task without lowering the counter, because nothing is left to
    // update.
    if (!self)
        co_return;
    if (failed) {
        qCDebug(lcUi).noquote() << "❌ _refreshAppointments error: " + failure;
        MessageBar::show(this, QStringLiteral("Refresh failed: ") + failure, MessageKind::failure,
                         std::chrono::seconds(4));
    }
    --m_refreshing;
    m_progress->setVisible(m_refreshing > 0);
}
