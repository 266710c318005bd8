/*
 * Holds the shared state and the screen frame of the claim forms. BaseClaimFormState keeps the
 * investigator names, the case triggers and the picked files. Each change to them emits its own
 * signal and then changed(), which the screen treats as a redraw. Its coroutines load
 * investigators, edit triggers and pick files, dates and times; each holds a QPointer to the state
 * and stops after an await if the state is gone. Date parsing and date validation both go through
 * checkDate, so they accept the same d/M/yyyy text. BaseClaimForm::start creates the state, builds
 * the view, stacks a progress page behind it and only then calls setUp.
 */
#include "presentation/widgets/forms/base_claim_form.h"

#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/investigator_service.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/forms/date_time_pickers.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// How long each message bar in this file stays up.
constexpr std::chrono::seconds kMessageDuration{4};

QString miscellaneous() { return QString::fromLatin1(BaseClaimFormState::kMiscellaneous); }


// Gives the number of days in a 1-based month, so checkDate can reject a day that is in range but
// does not exist. For example, month 2 of 2024 gives 29, of 1900 gives 28 (divisible by 100 but
// not 400), and of 2000 gives 29.
int daysInMonth(int month, qint64 year)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

// The first check that failed; validateDate maps each failure to its own message.
enum class DateCheck { ok, format, month, day };

struct DateParts {
    int day = 0;
    int month = 0;
    qint64 year = 0;
};

// Fills parts from the first regex match and then runs the checks in order: format, month, day.
// The first failure is returned, so parts may hold numbers even when the result is not ok. For
// example, "31/04/2024" fails on day because April has 30 days, and "5/13/2024" fails on month. A
// year must have exactly four digits, while day and month may have one or two.
DateCheck checkDate(const QString &text, DateParts &parts)
{
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return DateCheck::format;
    parts.day = match.captured(1).toInt();
    parts.month = match.captured(2).toInt();
    parts.year = match.captured(3).toLongLong();
    if (parts.month < 1 || parts.month > 12)
        return DateCheck::month;
    if (parts.day < 1 || parts.day > daysInMonth(parts.month, parts.year))
        return DateCheck::day;
    return DateCheck::ok;
}

} // namespace

// Takes the text after the last dot, so "claim.final.pdf" gives "pdf" and ".bashrc" gives
// "bashrc". A name without a dot gives an empty string, and a name ending in a dot also gives an
// empty string, because mid past the end is empty.
QString PickedFile::extension() const
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// ---- BaseClaimFormState ----

BaseClaimFormState::BaseClaimFormState(QWidget *screen)
    : QObject(screen)
    , m_screen(screen)
    , m_investigators{miscellaneous()}
{
}

BaseClaimFormState::~BaseClaimFormState() = default;

// Starts the investigator fetch without waiting for it. The empty continuation is tied to this
// object, so nothing runs once the state is destroyed.
void BaseClaimFormState::setUp()
{
    auto load = fetchInvestigators();
    QCoro::connect(std::move(load), this, [] {});
}

void BaseClaimFormState::setLoading(bool loading)
{
    // Setting the same value again emits nothing, so showLoading and redraws run only on a real
    // change.
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT loadingChanged(loading);
    Q_EMIT changed();
}

QCoro::Task<> BaseClaimFormState::fetchInvestigators()
{
    // Each access after the await is guarded by this pointer, because the screen and its state may
    // be destroyed while the request is in flight.
    QPointer<BaseClaimFormState> self(this);
    m_isLoadingInvestigators = true;
    Q_EMIT investigatorsChanged();
    Q_EMIT changed();

    QString failure;
    try {
        // On success the list becomes the backend names with "Miscellaneous" appended last. On
        // failure m_investigators is left as it was, which is ["Miscellaneous"] if nothing loaded
        // before.
        QStringList names = co_await InvestigatorService::instance().fetchInvestigatorNames();
        if (!self)
            co_return;
        names.append(miscellaneous());
        m_investigators = names;
        m_isLoadingInvestigators = false;
        Q_EMIT investigatorsChanged();
        Q_EMIT changed();
        co_return;
    } catch (...) {
        // The error text is taken inside the catch, and the signals and the message bar are sent
        // after it, once the destroyed-state check has passed.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    qCWarning(lcClaims).noquote() << "Investigator names not loaded:" << failure;
    m_isLoadingInvestigators = false;
    Q_EMIT investigatorsChanged();
    Q_EMIT changed();
    if (m_screen)
        MessageBar::show(m_screen, QStringLiteral("Failed to load investigators: ") + failure, MessageKind::warning,
                         kMessageDuration);
}

void BaseClaimFormState::setTriggers(OrderedTextMap triggers)
{
    m_triggers = std::move(triggers);
    Q_EMIT triggersChanged();
    Q_EMIT changed();
}

// The trigger is stored with the same text as key and value. The signals are emitted even when it
// is rejected, so the screen redraws to show the new trigger error or clear it.
void BaseClaimFormState::addTrigger()
{
    const QString name = triggerController.text().trimmed();
    if (name.isEmpty()) {
        m_triggerError = QStringLiteral("Trigger cannot be empty.");
    } else if (m_triggers.contains(name)) {
        m_triggerError = QStringLiteral("Trigger already exists.");
    } else {
        m_triggers.insert(name, name);
        triggerController.clear();
        m_triggerError.reset();
    }
    Q_EMIT triggersChanged();
    Q_EMIT changed();
}

QCoro::Task<> BaseClaimFormState::editTrigger(QString name)
{
    // The save lambda also captures this pointer. A click that arrives after the state is gone
    // then does nothing instead of touching freed members.
    QPointer<BaseClaimFormState> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Edit Trigger"));
    auto *label = new QLabel(QStringLiteral("Trigger Name"), panel);
    auto *field = new QLineEdit(name, panel);
    field->setObjectName(QStringLiteral("triggerNameField"));
    field->setMinimumWidth(320);
    label->setBuddy(field);
    field->selectAll();
    panel->contentLayout()->addWidget(label);
    panel->contentLayout()->addWidget(field);
    panel->setInitialFocus(field);
    QPushButton *cancel = panel->addAction(QStringLiteral("Cancel"));
    QPushButton *save = panel->addAction(QStringLiteral("Save"), ActionDialogPanel::Look::accent);
    connect(cancel, &QPushButton::clicked, panel, [panel] { panel->finish(); });
    // Closes the dialog with the new name only when that name is non-empty, differs from the old
    // one and is not already a trigger. An unchanged name closes the dialog with no value; the
    // other cases keep it open with a message.
    const auto trySave = [self, panel, field, name] {
        if (!self)
            return;
        const QString newName = field->text().trimmed();
        if (newName.isEmpty()) {
            MessageBar::show(self->m_screen, QStringLiteral("Trigger cannot be empty"), MessageKind::failure,
                             kMessageDuration);
            return;
        }
        if (newName == name) {
            panel->finish();
            return;
        }
        if (self->m_triggers.contains(newName)) {
            MessageBar::show(self->m_screen, QStringLiteral("Trigger already exists"), MessageKind::failure,
                             kMessageDuration);
            return;
        }
        panel->finish(newName);
    };
    connect(save, &QPushButton::clicked, panel, trySave);
    connect(field, &QLineEdit::returnPressed, panel, trySave);

    const DialogOptions options;
    const QVariant result = co_await ActionDialogPanel::present(m_screen, panel, options);
    // Cancel, and saving an unchanged name, both call finish() without a value, so only a real new
    // name arrives here as a QString.
    if (!self || result.typeId() != QMetaType::QString)
        co_return;
    self->renameTrigger(name, result.toString());
}

void BaseClaimFormState::renameTrigger(const QString &from, const QString &to)
{
    // The map may have changed while the dialog was open.
    if (!m_triggers.contains(from) || m_triggers.contains(to))
        return;
    // The rename is done as a remove and then an insert, because the map's keys and values are
    // both the trigger text.
    m_triggers.remove(from);
    m_triggers.insert(to, to);
    Q_EMIT triggersChanged();
    Q_EMIT changed();
}

// Removing a name that is not present still emits both signals.
void BaseClaimFormState::removeTrigger(const QString &name)
{
    m_triggers.remove(name);
    Q_EMIT triggersChanged();
    Q_EMIT changed();
}

const QStringList &BaseClaimFormState::uploadExtensions()
{
    static const QStringList extensions{QStringLiteral("pdf"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("png"),  QStringLiteral("doc"), QStringLiteral("docx")};
    return extensions;
}

QCoro::Task<> BaseClaimFormState::pickFiles()
{
    QPointer<BaseClaimFormState> self(this);
    QString failure;
    try {
        const std::shared_ptr<FilePicker> picker = FilePicker::instance();
        const QString title = QStringLiteral("Select Documents");
        const QStringList extensions = uploadExtensions();
        // The last argument lets the user choose several files. If the dialog comes back with no
        // paths, nothing changes and nothing is emitted.
        const QStringList paths = co_await picker->pickFiles(m_screen, title, extensions, true);
        if (!self || paths.isEmpty())
            co_return;
        for (const QString &path : paths) {
            const QFileInfo info(path);
            // Files are appended and never de-duplicated, so picking the same file twice gives two
            // entries. The size is read from disk at the moment of picking.
            m_pickedFiles.append(PickedFile{info.fileName(), info.absoluteFilePath(), info.size()});
        }
        Q_EMIT pickedFilesChanged();
        Q_EMIT changed();
        co_return;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self || !m_screen)
        co_return;
    MessageBar::show(m_screen, QStringLiteral("Failed to pick files: ") + failure, MessageKind::warning,
                     kMessageDuration);
}

void BaseClaimFormState::removeFile(int index)
{
    // An out-of-range index is ignored, so a stale index from the view cannot remove a file.
    if (index < 0 || index >= m_pickedFiles.size())
        return;
    m_pickedFiles.removeAt(index);
    Q_EMIT pickedFilesChanged();
    Q_EMIT changed();
}

// The match ignores case, so "PDF" and "Pdf" both give pdfFile. An empty or unknown extension
// gives plainFile.
Glyph BaseClaimFormState::fileGlyph(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("pdf"))
        return Glyph::pdfFile;
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx"))
        return Glyph::documentFile;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png"))
        return Glyph::imageFile;
    return Glyph::plainFile;
}

QIcon BaseClaimFormState::getFileIcon(const QString &extension)
{
    const Glyph glyph = fileGlyph(extension);
    // Each known kind is painted in its own fixed colour; plainFile uses the theme's muted text
    // colour.
    switch (glyph) {
    case Glyph::pdfFile: return PaintedIcon::icon(glyph, QColor::fromRgba(0xFFD32F2F));
    case Glyph::documentFile: return PaintedIcon::icon(glyph, QColor::fromRgba(0xFF1976D2));
    case Glyph::imageFile: return PaintedIcon::icon(glyph, QColor::fromRgba(0xFF388E3C));
    default: return PaintedIcon::icon(glyph, AppColors::mutedText());
    }
}

// Uses the first usable source in order: a valid current date, then the field text if it parses,
// then today. For example, with no current date the text "7/3/2024" opens on 7 March 2024, while
// "31/02/2024" fails to parse and opens on today.
QDate BaseClaimFormState::datePickerStart(std::optional<QDate> current, const QString &fieldText)
{
    if (current && current->isValid())
        return *current;
    if (!fieldText.isEmpty()) {
        if (const auto written = parseDateFromText(fieldText))
            return *written;
    }
    return Clock::today();
}

QCoro::Task<> BaseClaimFormState::showDatePickerDialog(std::optional<QDate> current,
                                                       std::function<void(QDate)> onPicked,
                                                       TextController *controller)
{
    QPointer<BaseClaimFormState> self(this);
    // The controller is read only for its text, to choose the start day. Writing the picked date
    // back is left to onPicked.
    const QDate start = datePickerStart(current, controller ? controller->text() : QString());
    const QDate first(1900, 1, 1);
    const QDate last(2100, 1, 1);
    const std::optional<QDate> picked = co_await DateTimePickers::pickDate(m_screen, start, first, last);
    if (!self || !picked)
        co_return;
    if (onPicked)
        onPicked(*picked);
}

QCoro::Task<> BaseClaimFormState::showTimePickerDialog(QTime current, std::function<void(QTime)> onPicked,
                                                       TextController *controller)
{
    QPointer<BaseClaimFormState> self(this);
    // The field may be destroyed while the dialog is open, so it is guarded separately from the
    // state before setText.
    QPointer<TextController> field(controller);
    const std::optional<QTime> picked = co_await DateTimePickers::pickTime(m_screen, current);
    if (!self || !picked)
        co_return;
    // onPicked runs before the field is written, so a callback that sets the field is then
    // overwritten with the "HH:mm" text.
    if (onPicked)
        onPicked(*picked);
    if (field)
        field->setText(formatTimeOfDay(*picked));
}

void BaseClaimFormState::pickDateInto(TextController &controller)
{
    QPointer<TextController> field(&controller);
    // The controller is held by QPointer, so a picked date is dropped if the field is gone by the
    // time the dialog closes.
    auto write = [field](QDate date) {
        if (field)
            updateDateText(date, *field);
    };
    QCoro::connect(showDatePickerDialog(std::nullopt, std::move(write), &controller), this, [] {});
}

void BaseClaimFormState::pickTimeInto(TextController &controller)
{
    // Text that does not parse as "HH:mm", including empty text, opens the picker on the current
    // time.
    const QTime written = QTime::fromString(controller.text(), QStringLiteral("HH:mm"));
    const QTime start = written.isValid() ? written : Clock::now().time();
    QCoro::connect(showTimePickerDialog(start, {}, &controller), this, [] {});
}

std::optional<QDate> BaseClaimFormState::parseDateFromText(const QString &text)
{
    DateParts parts;
    if (checkDate(text, parts) != DateCheck::ok)
        return std::nullopt;
    // The four-digit year always fits in int. The extra QDate check only rejects what checkDate
    // does not, because checkDate has already checked the day against the month.
    const QDate date(static_cast<int>(parts.year), parts.month, parts.day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString BaseClaimFormState::formatDate(QDate date)
{
    // Day and month are padded to two digits, so 5 March 2024 gives "05/03/2024".
    // parseDateFromText reads this text back, and it also accepts the unpadded "5/3/2024".
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

void BaseClaimFormState::updateDateText(std::optional<QDate> date, TextController &controller)
{
    controller.setText(date && date->isValid() ? formatDate(*date) : QString());
}

QString BaseClaimFormState::formatTimeOfDay(QTime time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

std::optional<QString> BaseClaimFormState::validateDate(const std::optional<QString> &value)
{
    // Absent or empty text passes, so an unfilled date field is not flagged here; pair it with
    // validateRequired when a date is mandatory.
    if (!value || value->isEmpty())
        return std::nullopt;
    DateParts parts;
    switch (checkDate(*value, parts)) {
    case DateCheck::format: return QStringLiteral("Use DD/MM/YYYY format");
    case DateCheck::month: return QStringLiteral("Month must be 1-12");
    case DateCheck::day: return QStringLiteral("Invalid day for this month");
    case DateCheck::ok: break;
    }
    return std::nullopt;
}

std::optional<QString> BaseClaimFormState::validateRequired(const std::optional<QString> &value)
{
    // Text that is only whitespace counts as missing.
    if (!value || value->trimmed().isEmpty())
        return QStringLiteral("This field is required");
    return std::nullopt;
}

std::optional<QString> BaseClaimFormState::validateOptional(const std::optional<QString> &) { return std::nullopt; }

QString BaseClaimFormState::getString(const TextController &controller)
{
    // An empty field is sent as "N/A" rather than as an empty string.
    return controller.isEmpty() ? QStringLiteral("N/A") : controller.text();
}

qint64 BaseClaimFormState::getInt(const TextController &controller)
{
    // The regex admits only an optional sign and ASCII digits, with surrounding spaces. "4.2" and
    // "12a" give 0, and " -7 " gives -7. A number too large for qint64 matches the regex, but
    // toLongLong clears ok, so it also gives 0.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!whole.match(controller.text()).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = controller.text().trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString BaseClaimFormState::getDateString(std::optional<QDate> date, const TextController &controller)
{
    // A valid picked value wins over the field text; otherwise the field text, or "N/A", is used.
    if (date && date->isValid())
        return formatDate(*date);
    return getString(controller);
}

QString BaseClaimFormState::getTimeString(std::optional<QTime> time, const TextController &controller)
{
    if (time && time->isValid())
        return formatTimeOfDay(*time);
    return getString(controller);
}

// ---- BaseClaimForm ----

BaseClaimForm::BaseClaimForm(QWidget *parent)
    : QWidget(parent)
{
}

void BaseClaimForm::start()
{
    // start() may run only once per screen, from the derived constructor after its members exist.
    Q_ASSERT(!m_state);
    // The state must exist before build(), because the builders read it.
    m_state = createState();
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_view = build();
    // The view is page 0 and the progress page is page 1; showLoading switches between them.
    m_pages->addWidget(m_view);

    m_progress = new QWidget(this);
    auto *centre = new QVBoxLayout(m_progress);
    centre->addStretch(1);
    auto *bar = new QProgressBar(m_progress);
    // A range of 0 to 0 makes the bar busy-indicator style, with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    bar->setAccessibleName(QStringLiteral("Saving"));
    centre->addWidget(bar, 0, Qt::AlignCenter);
    centre->addStretch(1);
    m_pages->addWidget(m_progress);

    m_state->formKey.attach(this);
    connect(m_state, &BaseClaimFormState::loadingChanged, this, &BaseClaimForm::showLoading);
    // This syncs the page with the current loading flag, because no loadingChanged will come for a
    // value set before the connect.
    showLoading(m_state->isLoading());
    // setUp runs last, so the signals it emits reach a fully built view.
    m_state->setUp();
}

void BaseClaimForm::showLoading(bool loading)
{
    // The progress page shows only when the state is loading and the screen opts in; otherwise the
    // form stays visible.
    m_pages->setCurrentWidget(loading && showsProgressWhileLoading() ? m_progress : m_view);
}

QWidget *BaseClaimForm::formColumn(const QList<QWidget *> &sections)
{
    // The scroll area and column are created without parents and become owned by whatever widget
    // adds them.
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget();
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    for (QWidget *section : sections) {
        // Null entries are skipped, so a builder can pass nullptr for a section it leaves out.
        if (section)
            layout->addWidget(section);
    }
    // The final stretch keeps the sections at the top when they are shorter than the viewport.
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}
