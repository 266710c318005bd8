/*
 * Builds one report dialog from a ReportFormSpec and keeps its entries in two keyed lists: text
 * controllers for typed kinds, and a value map for drop-downs, switches and attachments. The
 * constructor fills both, takes them as the baseline that hasEntries compares against, draws the
 * bar and the scrollable body, and starts the investigator and case-file loads. Each switch or
 * attachment widget registers a redraw closure under its key, and every change goes through
 * setValue and then refresh, which runs those closures and recomputes the conditional fields. A
 * file chosen through the "Select File" dialog opens a PDF page-picking window, whose picked pages
 * come back through attachPages. Submit validates every field and logs the data.
 */
#include "presentation/screens/reports/final_report_form.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/backend_answer.h"
#include "data/services/document_service.h"
#include "data/services/investigator_service.h"
#include "platform/clock.h"
#include "platform/top_notice.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/discard_question.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_overlay_this.h"
#include "presentation/preview/page_window_registry.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/load_error_panel.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/forms/date_time_pickers.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// How long the error notice from a failed preview stays up: three seconds.
constexpr auto kNoticeDuration = 3000ms;
// Caps the attached file name label, in pixels, and is also the width the name is elided to, so a
// long name ends in an ellipsis.
constexpr int kFileNameWidth = 200;

// An icon-only, auto-raised button with no parent until a layout takes it. The tip is used as both
// tooltip and accessible name, so the icon still has a spoken name.
QToolButton *toolButton(Glyph glyph, const QColor &color, int size, const QString &tip)
{
    auto *button = new QToolButton;
    button->setIcon(PaintedIcon::icon(glyph, color, size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Plain text format, so titles or file names that look like markup are shown literally rather than
// as rich text.
QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A text of the locale's short time format ("2:05 PM" or "14:05").
QString localTime(QTime time) { return QLocale().toString(time, QLocale::ShortFormat); }

} // namespace

// The order here matters. Fields must exist before building, because buildTextField dereferences
// controller(key). The baselines are taken after the prefills and the TPP name are set, so those
// are not counted as the user's entries.
FinalReportForm::FinalReportForm(ReportFormSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    setAccessibleName(m_spec.title);
    initializeFields();
    // The TPP form names its investigator before it is first drawn.
    if (m_spec.investigator == ReportFormSpec::Investigator::nameOnly) {
        // Only the name is filled in this mode; no contact lookup is started.
        if (TextController *name = controller(QStringLiteral("investigatorName")))
            name->setText(FinalReportData::mostActiveInvestigator(m_spec.investigators));
    }
    // Snapshots for hasEntries: anything that differs from these later makes closing ask before
    // discarding.
    m_baseTexts = texts();
    m_baseValues = m_values;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());
    layout->addWidget(buildBody(), 1);
    // Runs after buildBody because m_shown is filled there; a field whose controlling switch
    // starts at No is hidden before first display.
    updateVisibility();

    // The number of loads that must call loadEnded before loadsFinished is emitted: the file list
    // alone, plus the investigator lookup in nameThenContact mode. It is set before either task
    // starts because both decrement it.
    m_loadsRunning = m_spec.investigator == ReportFormSpec::Investigator::nameThenContact ? 2 : 1;
    // Fire-and-forget: the empty continuation only ties the task to this form as context.
    if (m_spec.investigator == ReportFormSpec::Investigator::nameThenContact)
        QCoro::connect(findMostActiveInvestigator(), this, [] {});
    QCoro::connect(getAllFiles(), this, [] {});
}

FinalReportForm::~FinalReportForm()
{
    // Text entries go with the form; the value map is emptied. Page-picking
    // windows stay open: their actions check that the form is still here.
    m_values.clear();
}

// Takes ownership of form: with no overlay host to show it in, the form is deleted here so it does
// not leak.
void FinalReportForm::showDialog(const QWidget *context, FinalReportForm *form)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        qCWarning(lcUi).noquote() << "No window to show the final report form in";
        delete form;
        return;
    }
    DialogOptions options;
    // Typed entries are not thrown away by a stray click or Esc: Esc asks, as the form's close does.
    options.barrierDismissible = false;
    // Esc or any other leave of the dialog is routed to requestClose, so it gets the same discard
    // question as the close button.
    OverlayHost::setDialogLeave(form, [form] { QCoro::connect(form->requestClose(), form, [] {}); });
    options.padding = 0;
    // The form takes 80% of the window's width and 92% of its height.
    options.widthFraction = 0.8;
    options.heightFraction = 0.92;
    QCoro::connect(host->showDialog(form, options), host, [](const QVariant &) {});
}

// ---- entries ------------------------------------------------------------------

TextController *FinalReportForm::textEntry(const QString &key, const QString &text)
{
    // A key already seen returns its existing controller, so a key shown twice shares one entry
    // and the later prefill is ignored. For example, prefills "a" then "b" under one key leave one
    // controller holding "a".
    if (TextController *existing = controller(key))
        return existing;
    auto *holder = new TextController(this);
    holder->setText(text);
    m_texts.append({key, holder});
    return holder;
}

void FinalReportForm::initializeFields()
{
    // fields() lists a repeated key once per appearance; setValue overwrites, so for non-text
    // kinds the last appearance decides the starting value.
    for (const ReportField *field : m_spec.fields()) {
        switch (field->kind) {
        case ReportFieldKind::dropdown: setValue(field->key, QString()); break;
        case ReportFieldKind::toggle: setValue(field->key, field->switchOn); break;
        case ReportFieldKind::card: setValue(field->key, ReportAttachment{}); break;
        case ReportFieldKind::textWithFile: {
            TextController *holder = textEntry(field->key, field->prefill);
            // The attachment starts with the controller's text, which for a repeated key is the
            // first appearance's prefill.
            setValue(field->key, ReportAttachment{{}, {}, {}, holder->text()});
            const QString key = field->key;
            // The entry under the key at the time of the change gets the text.
            connect(holder, &TextController::textChanged, this, [this, key](const QString &text) {
                // setValue keeps keys unique, so at most one entry matches; a value that is no
                // longer an attachment is left alone.
                for (auto &[k, value] : m_values) {
                    if (k != key)
                        continue;
                    if (auto *attachment = std::get_if<ReportAttachment>(&value))
                        attachment->text = text;
                }
            });
            break;
        }
        // Every other kind (text, date, time, year, ncb, amount, age) is backed only by a text
        // controller, not by the value map.
        default: textEntry(field->key, field->prefill); break;
        }
    }
}

// A linear list in insertion order: an existing key is replaced in place, so each key appears once
// and its position stays where it was first added.
void FinalReportForm::setValue(const QString &key, ReportValue value)
{
    for (auto &[k, v] : m_values) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    m_values.append({key, std::move(value)});
}

// Built in m_texts order, which matches m_baseTexts, so the list comparison in hasEntries lines up
// key by key.
ReportTexts FinalReportForm::texts() const
{
    ReportTexts list;
    list.reserve(m_texts.size());
    for (const auto &[key, holder] : m_texts)
        list.append({key, holder->text()});
    return list;
}

TextController *FinalReportForm::controller(const QString &key) const
{
    for (const auto &[k, holder] : m_texts) {
        if (k == key)
            return holder;
    }
    return nullptr;
}

// Returns a copy of the stored value; std::nullopt means the key was never set.
std::optional<ReportValue> FinalReportForm::value(const QString &key) const
{
    for (const auto &[k, v] : m_values) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

// A key shown twice yields both of its widgets, in display order.
QList<QWidget *> FinalReportForm::fieldWidgets(const QString &key) const
{
    QList<QWidget *> list;
    for (const Shown &shown : m_shown) {
        if (shown.field->key == key)
            list.append(shown.widget);
    }
    return list;
}

// True when any text or value differs from its baseline. For example, a switch turned Yes and then
// back to No compares equal again, so closing does not ask.
bool FinalReportForm::hasEntries() const { return texts() != m_baseTexts || m_values != m_baseValues; }

void FinalReportForm::setChoice(const QString &key, const QString &choice)
{
    // No unchanged check here, unlike setSwitch: each choice redraws and re-evaluates visibility.
    setValue(key, choice);
    refresh(key);
}

void FinalReportForm::setSwitch(const QString &key, bool on)
{
    const std::optional<ReportValue> current = value(key);
    // Skips the redraw when the switch already holds this state; a missing or non-bool value falls
    // through and is overwritten.
    if (current && std::holds_alternative<bool>(*current) && std::get<bool>(*current) == on)
        return;
    setValue(key, on);
    refresh(key);
}

void FinalReportForm::attachPages(const QString &key, const FileInfo &file, const QList<int> &pages)
{
    ReportAttachment entry;
    // Starts from the current attachment, so any member not set below carries over.
    if (const std::optional<ReportValue> current = value(key)) {
        if (const auto *attachment = std::get_if<ReportAttachment>(&*current))
            entry = *attachment;
    }
    entry.fileName = file.fileName;
    entry.filePath = file.filePath;
    entry.selectedPages = pages;
    // A text-with-file field takes the live text from its controller; a card has no controller and
    // keeps what it carried.
    if (const TextController *holder = controller(key))
        entry.text = holder->text();
    setValue(key, entry);
    refresh(key);
    // Debug trace of the new attachment.
    qCDebug(lcReportData).noquote() << "Updated " + key + ": " + FinalReportData::valueText(entry);
}

void FinalReportForm::clearAttachment(const QString &key)
{
    const std::optional<ReportValue> current = value(key);
    const auto *attachment = current ? std::get_if<ReportAttachment>(&*current) : nullptr;
    // A field with text keeps it; a card starts afresh.
    ReportAttachment entry;
    if (attachment)
        entry.text = attachment->text;
    setValue(key, entry);
    refresh(key);
}

// Runs every redraw registered under key (two when the key is shown twice), then re-evaluates
// visibility for all fields, since any field may depend on this key.
void FinalReportForm::refresh(const QString &key)
{
    for (const auto &[k, redraw] : m_refreshers) {
        if (k == key)
            redraw();
    }
    updateVisibility();
}

// Fields without shownWhile are never touched here and stay visible. A switch condition shows the
// field while it is Yes; a drop-down condition needs a non-empty shownWhileValue equal to the
// choice. Any other value, or a missing one, hides it.
void FinalReportForm::updateVisibility()
{
    for (const Shown &shown : std::as_const(m_shown)) {
        const ReportField &field = *shown.field;
        if (field.shownWhile.isEmpty())
            continue;
        // For example, with shownWhileValue "X", a drop-down still at its empty start hides the
        // field, and choosing "X" shows it.
        const std::optional<ReportValue> condition = value(field.shownWhile);
        bool visible = false;
        if (condition) {
            if (const bool *on = std::get_if<bool>(&*condition))
                visible = *on;
            else if (const QString *choice = std::get_if<QString>(&*condition))
                visible = !field.shownWhileValue.isEmpty() && *choice == field.shownWhileValue;
        }
        shown.widget->setVisible(visible);
    }
}

// ---- view ---------------------------------------------------------------------

QWidget *FinalReportForm::buildAppBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("reportAppBar"));
    // A fixed 64-pixel teal bar with its top corners rounded to match the dialog.
    bar->setFixedHeight(64);
    bar->setStyleSheet(QStringLiteral("QFrame#reportAppBar { background: %1; border-top-left-radius: 8px;"
                                      " border-top-right-radius: 8px; }")
                           .arg(AppColors::accentTeal().name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 12, 0);
    auto *title = plainLabel(m_spec.title);
    title->setObjectName(QStringLiteral("reportTitle"));
    AppTheme::textStyle(TextRole::titleLarge).withColor(Qt::white).withWeight(QFont::Bold).applyTo(title);
    row->addWidget(title, 1);
    m_close = toolButton(Glyph::close, Qt::white, 32, QStringLiteral("Close"));
    // The close button goes through requestClose rather than closing directly, so typed entries
    // are asked about first.
    connect(m_close, &QToolButton::clicked, this, [this] { QCoro::connect(requestClose(), this, [] {}); });
    row->addWidget(m_close);
    return bar;
}

QWidget *FinalReportForm::buildBody()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("reportFields"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(12);

    for (const ReportSection &section : std::as_const(m_spec.sections)) {
        auto *heading = plainLabel(section.title);
        AppTheme::textStyle(TextRole::titleMedium).withSize(18).withWeight(QFont::Bold)
            .withColor(AppColors::accentTeal()).applyTo(heading);
        column->addSpacing(8);
        column->addWidget(heading);
        // Non-null while the previous field asked to share its row; the current field then joins
        // that row instead of the column.
        QHBoxLayout *pairRow = nullptr;
        for (const ReportField &field : section.fields) {
            QWidget *widget = buildField(field);
            // The pointer refers into m_spec.sections, which the form owns and this loop walks by
            // reference, so m_shown stays valid as long as m_spec is unchanged.
            m_shown.append({&field, widget});
            // For example, with fields A (pairWithNext), B and C, A and B share one row and C gets
            // its own. A last field with pairWithNext ends the section alone in its row, since
            // pairRow is reset for each section.
            if (pairRow) {
                pairRow->addWidget(widget, 1, Qt::AlignTop);
                pairRow = nullptr;
                continue;
            }
            if (field.pairWithNext) {
                auto *host = new QWidget;
                pairRow = new QHBoxLayout(host);
                pairRow->setContentsMargins(0, 0, 0, 0);
                // A field's own pairSpacing wins when positive; otherwise the spec's default of 8
                // applies.
                pairRow->setSpacing(field.pairSpacing > 0 ? field.pairSpacing : m_spec.pairSpacing);
                pairRow->addWidget(widget, 1, Qt::AlignTop);
                column->addWidget(host);
                continue;
            }
            column->addWidget(widget);
        }
    }

    m_submit = new QPushButton(QStringLiteral("Submit Report"));
    m_submit->setObjectName(QStringLiteral("submitReport"));
    m_submit->setFixedHeight(50);
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                           " border-radius: 8px; font-weight: bold; font-size: 16px; }")
                                .arg(AppColors::accentOrange().name()));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    column->addSpacing(12);
    column->addWidget(m_submit);
    column->addStretch(1);
    // Registers the validating fields under form, which submit validates and scans for the first
    // shown error.
    m_formKey.attach(form);

    m_scroll = new QScrollArea;
    m_scroll->setWidget(form);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    return m_scroll;
}

QWidget *FinalReportForm::buildField(const ReportField &field)
{
    switch (field.kind) {
    case ReportFieldKind::dropdown: {
        const QString key = field.key;
        // No validator is passed, so a drop-down left empty does not block submit.
        auto *dropdown = new FormDropdownField(field.options, field.label,
                                               [this, key](const QString &choice) { setChoice(key, choice); }, {});
        dropdown->setObjectName(key);
        return dropdown;
    }
    case ReportFieldKind::toggle: return buildSwitch(field);
    case ReportFieldKind::card: return buildAttachment(field, false);
    // The attachment control is built first and handed over as the suffix, so it sits at the end
    // of the text field.
    case ReportFieldKind::textWithFile: return buildTextField(field, buildAttachment(field, true));
    default: return buildTextField(field, nullptr);
    }
}

QWidget *FinalReportForm::buildTextField(const ReportField &field, QWidget *suffix)
{
    // Dereferenced below: initializeFields has made a controller for every kind that reaches this
    // function.
    TextController *holder = controller(field.key);
    FormFieldOptions options;
    options.bottomMargin = 4;
    options.maxLines = field.lines;
    options.keyboardType = field.keyboard;
    options.suffix = suffix;
    // The default rule is a required, non-empty text; the ncb, amount and age cases replace it
    // with their own checks.
    options.validator = [](const std::optional<QString> &text) { return FinalReportData::required(text.value_or(QString())); };
    const QString key = field.key;
    switch (field.kind) {
    case ReportFieldKind::date:
        options.readOnly = true;
        options.isDateField = true;
        // Read-only: the text changes only through the picker, which writes into the same
        // controller.
        options.onTap = [this, key] { QCoro::connect(pickDate(key), this, [] {}); };
        break;
    case ReportFieldKind::time:
        options.readOnly = true;
        options.isTimeField = true;
        options.onTap = [this, key] { QCoro::connect(pickTime(key), this, [] {}); };
        break;
    case ReportFieldKind::year:
        // Typeable; the list is a shortcut.
        options.isDateField = true;
        options.onTap = [this, key] { QCoro::connect(pickYear(key), this, [] {}); };
        break;
    case ReportFieldKind::ncb:
        options.keyboardType = KeyboardType::number;
        options.suffixText = QStringLiteral("%");
        // The pattern only limits keystrokes to three digits, so "250" can be typed; rejecting it
        // is left to the validator.
        options.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d{0,3}$"))};
        options.validator = [](const std::optional<QString> &text) { return FinalReportData::ncb(text.value_or(QString())); };
        break;
    case ReportFieldKind::amount:
        options.keyboardType = KeyboardType::decimal;
        options.suffixText = QStringLiteral("₹");
        // The pattern accepts digits with at most one point and two decimals. "12.5" and ".5"
        // pass, while the keystroke making "12.345" is refused.
        options.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d*\\.?\\d{0,2}$"))};
        options.validator = [](const std::optional<QString> &text) { return FinalReportData::amount(text.value_or(QString())); };
        break;
    case ReportFieldKind::age:
        options.keyboardType = KeyboardType::number;
        options.inputFormatters = {InputFormatters::pattern(QStringLiteral("^\\d{0,3}$"))};
        options.validator = [](const std::optional<QString> &text) { return FinalReportData::age(text.value_or(QString())); };
        break;
    default: break;
    }
    // The widget edits the shared controller, so both appearances of a repeated key show the same
    // text.
    auto *widget = new FormTextField(*holder, field.label, std::move(options));
    widget->setObjectName(field.key);
    return widget;
}

QWidget *FinalReportForm::buildSwitch(const ReportField &field)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = plainLabel(field.label);
    label->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodyLarge).withWeight(QFont::Medium).applyTo(label);
    row->addWidget(label, 1);
    auto *parts = new QFrame;
    parts->setObjectName(QStringLiteral("yesNo"));
    parts->setStyleSheet(QStringLiteral("QFrame#yesNo { background: #EEEEEE; border-radius: 8px; }"));
    auto *partsRow = new QHBoxLayout(parts);
    partsRow->setContentsMargins(3, 3, 3, 3);
    partsRow->setSpacing(2);
    auto *yes = new QPushButton(QStringLiteral("Yes"));
    auto *no = new QPushButton(QStringLiteral("No"));
    yes->setObjectName(QStringLiteral("yes"));
    no->setObjectName(QStringLiteral("no"));
    // The field's label becomes each button's accessible description, so "Yes" and "No" are read
    // out with their question.
    for (QPushButton *part : {yes, no}) {
        part->setCursor(Qt::PointingHandCursor);
        part->setAccessibleDescription(field.label);
        partsRow->addWidget(part);
    }
    row->addWidget(parts);
    const QString key = field.key;
    connect(yes, &QPushButton::clicked, this, [this, key] { setSwitch(key, true); });
    connect(no, &QPushButton::clicked, this, [this, key] { setSwitch(key, false); });

    ContainerStyle::Options card;
    card.padding = QMargins(16, 10, 12, 10);
    auto *widget = new ContainerStyle(content, card);
    widget->setObjectName(key);
    // Redraws the two parts from the value map, in place.
    const auto apply = [this, key, yes, no] {
        const std::optional<ReportValue> v = value(key);
        const bool on = v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
        const QString chosen = QStringLiteral("QPushButton { background: white; border: 1px solid #BDBDBD;"
                                              " border-radius: 6px; font-weight: bold; font-size: 15px;"
                                              " padding: 6px 16px; color: #212121; }");
        const QString other = QStringLiteral("QPushButton { background: transparent; border: none;"
                                             " font-size: 13px; padding: 6px 16px; color: #757575; }");
        yes->setStyleSheet(on ? chosen : other);
        no->setStyleSheet(on ? other : chosen);
        yes->setAccessibleName(on ? QStringLiteral("Yes, chosen") : QStringLiteral("Yes"));
        no->setAccessibleName(on ? QStringLiteral("No") : QStringLiteral("No, chosen"));
    };
    apply();
    // Registered so refresh(key) reruns it after every change to this key.
    m_refreshers.append({key, apply});
    return widget;
}

// With isField true, returns the bare control for use as a text field's suffix; otherwise wraps it
// in a labelled card. Both forms register one redraw under the key.
QWidget *FinalReportForm::buildAttachment(const ReportField &field, bool isField)
{
    const QString key = field.key;
    auto *control = new QWidget;
    // The suffix and card controls get distinct object names, so a text-with-file control is never
    // confused with its text field, which carries the key itself.
    control->setObjectName(isField ? key + QStringLiteral("_attachment") : key + QStringLiteral("_control"));
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *pick = new QPushButton(isField ? QStringLiteral("Attach File") : QStringLiteral("Select file"));
    pick->setObjectName(QStringLiteral("attachButton"));
    pick->setIcon(PaintedIcon::icon(Glyph::paperclip, AppColors::primary(), 18));
    pick->setProperty("variant", "text");
    pick->setCursor(Qt::PointingHandCursor);
    auto *name = plainLabel();
    name->setObjectName(QStringLiteral("attachedName"));
    name->setMaximumWidth(kFileNameWidth);
    AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Medium).applyTo(name);
    auto *pages = plainLabel();
    pages->setObjectName(QStringLiteral("attachedPages"));
    auto *clear = toolButton(Glyph::close, AppColors::mutedText(), 18, QStringLiteral("Remove attachment"));
    clear->setObjectName(QStringLiteral("clearAttachment"));
    // In a card the stretch pushes the controls to the right edge.
    if (!isField)
        row->addStretch(1);
    row->addWidget(pick);
    row->addWidget(name);
    row->addWidget(pages);
    row->addWidget(clear);
    // Opens the select-file dialog bound to this key, so a preview started there attaches its
    // pages to this field.
    connect(pick, &QPushButton::clicked, this, [this, key] { QCoro::connect(backendFilesPcker(key), this, [] {}); });
    connect(clear, &QToolButton::clicked, this, [this, key] { clearAttachment(key); });

    const QString pagesPrefix = isField ? QStringLiteral("Pages: ") : QStringLiteral("Pages : ");
    // An attachment counts as present only when it is not empty: then the pick button hides and
    // the name, pages and clear button show; otherwise only the pick button shows.
    const auto apply = [this, key, pick, name, pages, clear, pagesPrefix] {
        const std::optional<ReportValue> v = value(key);
        const auto *entry = v ? std::get_if<ReportAttachment>(&*v) : nullptr;
        const bool attached = entry && !entry->isEmpty();
        pick->setVisible(!attached);
        name->setVisible(attached);
        pages->setVisible(attached);
        clear->setVisible(attached);
        if (!attached)
            return;
        name->setText(name->fontMetrics().elidedText(entry->fileName, Qt::ElideRight, kFileNameWidth));
        name->setToolTip(entry->fileName);
        // The two kinds differ only in the spacing of the pages prefix.
        pages->setText(pagesPrefix + MovablePreviewOverlayThis::pageListText(entry->selectedPages));
    };
    apply();
    m_refreshers.append({key, apply});
    if (isField)
        return control;
    auto *content = new QWidget;
    auto *cardRow = new QHBoxLayout(content);
    cardRow->setContentsMargins(0, 0, 0, 0);
    auto *label = plainLabel(field.label + QStringLiteral(" : "));
    AppTheme::textStyle(TextRole::bodyLarge).withWeight(QFont::Bold).applyTo(label);
    cardRow->addWidget(label);
    cardRow->addWidget(control, 1);
    ContainerStyle::Options card;
    card.padding = QMargins(16, 10, 12, 10);
    auto *widget = new ContainerStyle(content, card);
    widget->setObjectName(key);
    return widget;
}

// ---- actions ------------------------------------------------------------------

bool FinalReportForm::submit()
{
    // The separator is logged before validation, so it appears even for presses that fail.
    if (m_spec.markEveryPress)
        qCDebug(lcReportData).noquote() << "Form Data:---------------";
    if (!m_formKey.validate()) {
        // The first message may be far above the button: bring it into view.
        for (ValidatingField *field : m_formKey.fields()) {
            if (field->shownError()) {
                m_scroll->ensureWidgetVisible(field);
                break;
            }
        }
        return false;
    }
    // A valid form ends here with its data written to the log; true tells the caller it passed.
    qCDebug(lcReportData).noquote() << "Form Data: " + FinalReportData::toText(reportData());
    return true;
}

QCoro::Task<> FinalReportForm::requestClose()
{
    // The current hasEntries result is passed along with the question; the close action removes
    // the dialog that holds this form.
    return DiscardQuestion::closeAsking(this, hasEntries(), QStringLiteral("Discard report?"),
                                        QStringLiteral("The entries of this report will be lost."),
                                        [this] { OverlayHost::closeDialog(this); });
}

// Emits loadsFinished once, when the count set in the constructor reaches zero.
void FinalReportForm::loadEnded()
{
    if (--m_loadsRunning == 0)
        Q_EMIT loadsFinished();
}

QCoro::Task<> FinalReportForm::findMostActiveInvestigator()
{
    // Guards the code after the co_await: the form may be closed and deleted while the list is
    // fetched.
    QPointer<FinalReportForm> self(this);
    // The name comes from the claim rows at once, before any network call.
    const QString name = FinalReportData::mostActiveInvestigator(m_spec.investigators);
    TextController *nameEntry = controller(QStringLiteral("investigatorName"));
    TextController *contactEntry = controller(QStringLiteral("investigatorContact"));
    // A value the user typed meanwhile is kept.
    const QString contactBefore = contactEntry ? contactEntry->text() : QString();
    if (nameEntry) {
        nameEntry->setText(name);
        // The baseline follows the looked-up name, so filling it in is not treated as a user
        // entry.
        for (auto &[key, text] : m_baseTexts) {
            if (key == QLatin1String("investigatorName"))
                text = name;
        }
    }
    // Stays empty when the fetch fails, so the contact lookup below gets no records.
    QList<Json> records;
    try {
        records = co_await InvestigatorService::instance().fetchAllInvestigators();
    } catch (const std::exception &e) {
        // The contact stays empty; the name is set already.
        qCWarning(lcUi).noquote() << "Investigator list for the final report failed:" << errorText(e);
    }
    if (!self)
        co_return;
    const QString contact = FinalReportData::investigatorContact(records, name);
    // Overwrites the contact only if it still equals its text from before the fetch. A contact
    // typed meanwhile is kept and, since the baseline is not moved, counts as an entry.
    if (contactEntry && contactEntry->text() == contactBefore) {
        contactEntry->setText(contact);
        for (auto &[key, text] : m_baseTexts) {
            if (key == QLatin1String("investigatorContact"))
                text = contact;
        }
    }
    // Reached after a failed fetch too; only a deleted form skips it.
    loadEnded();
}

QCoro::Task<> FinalReportForm::getAllFiles()
{
    QPointer<FinalReportForm> self(this);
    const ReportClaimKey claim = m_spec.claim;
    // Only the first load counts toward loadsFinished; retries from the error panel do not.
    const bool first = !m_filesAsked;
    m_filesAsked = true;
    m_filesLoading = true;
    m_filesError.reset();
    // Shows the loading state at once if the select-file dialog is open.
    fillSelectFileList();
    std::optional<QString> failure;
    QList<FileInfo> files;
    try {
        auto fetching = DocumentService::instance().fetchUploadedFilesList(claim.caseType, claim.claimNo, claim.company);
        files = co_await std::move(fetching);
    } catch (const std::exception &e) {
        // A failed list is never shown as "No files found".
        failure = BackendAnswer::failureText(e);
        qCWarning(lcUi).noquote() << "Case files for the final report failed:" << *failure;
    }
    // The fetched list is dropped if the form was deleted during the request.
    if (!self)
        co_return;
    m_caseFiles = std::move(files);
    // A failure leaves an empty file list together with the error text, which fillSelectFileList
    // shows in preference to "No files found".
    m_filesError = failure;
    m_filesLoading = false;
    fillSelectFileList();
    if (first)
        loadEnded();
}

void FinalReportForm::fillSelectFileList()
{
    QWidget *holder = m_selectFileList;
    // Does nothing until the select-file dialog has been opened once and set m_selectFileList.
    if (!holder)
        return;
    // The rows are built anew in a fresh page that replaces the shown one.
    // The old page may hold the Retry button whose click got here: it goes
    // later, out of the dialog at once.
    for (QWidget *old : holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto *page = new QWidget;
    auto *rows = new QVBoxLayout(page);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(4);
    holder->layout()->addWidget(page);
    // One state is shown, in this order of precedence: loading, then error, then an empty list;
    // file rows follow only after a load without error.
    if (m_filesLoading) {
        auto *loading = new QWidget;
        loading->setObjectName(QStringLiteral("filesLoading"));
        auto *row = new QHBoxLayout(loading);
        row->addStretch(1);
        row->addWidget(new ProgressRing(AppColors::accentTeal(), 20));
        row->addWidget(plainLabel(QStringLiteral("Loading files...")));
        row->addStretch(1);
        rows->addWidget(loading);
    } else if (m_filesError) {
        auto *failed = new LoadErrorPanel(QStringLiteral("Error loading files"), *m_filesError);
        // The retry is ignored while a load is running, so repeated clicks start at most one
        // request.
        connect(failed, &LoadErrorPanel::retryRequested, this, [this] {
            if (!m_filesLoading)
                QCoro::connect(getAllFiles(), this, [] {});
        });
        rows->addWidget(failed);
    } else if (m_caseFiles.isEmpty()) {
        auto *none = plainLabel(QStringLiteral("No files found"));
        none->setObjectName(QStringLiteral("noFiles"));
        none->setAlignment(Qt::AlignCenter);
        AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()).applyTo(none);
        rows->addWidget(none);
    }
    // The key of the field that opened the dialog, captured per row so each preview attaches to
    // that field.
    const QString key = m_selectFileKey;
    for (const FileInfo &file : std::as_const(m_caseFiles)) {
        if (m_filesLoading || m_filesError)
            break;
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel;
        icon->setPixmap(PaintedIcon::pixmap(Glyph::plainFile, AppColors::accentTeal(), 24, devicePixelRatioF()));
        row->addWidget(icon);
        auto *name = new SelectablePathText(file.fileName, file.filePath);
        row->addWidget(name, 1);
        auto *preview = new QPushButton(QStringLiteral("Preview"));
        preview->setObjectName(QStringLiteral("previewFile"));
        preview->setAccessibleDescription(file.fileName);
        preview->setIcon(PaintedIcon::icon(Glyph::eye, AppColors::primary(), 18));
        preview->setProperty("variant", "text");
        preview->setCursor(Qt::PointingHandCursor);
        connect(preview, &QPushButton::clicked, this,
                [this, file, key] { QCoro::connect(viewFile(file, key), this, [] {}); });
        row->addWidget(preview);
        rows->addLayout(row);
    }
    rows->addStretch(1);
}

QCoro::Task<> FinalReportForm::backendFilesPcker(QString key)
{
    // Without an overlay host no dialog opens.
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("selectFileDialog"));
    panel->setAccessibleName(QStringLiteral("Select File"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QFrame;
    head->setObjectName(QStringLiteral("selectFileHead"));
    head->setFixedHeight(56);
    head->setStyleSheet(QStringLiteral("QFrame#selectFileHead { background: %1; }").arg(AppColors::accentTeal().name()));
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(20, 0, 12, 0);
    auto *title = plainLabel(QStringLiteral("Select File"));
    AppTheme::textStyle(TextRole::titleLarge).withColor(Qt::white).withWeight(QFont::Bold).applyTo(title);
    headRow->addWidget(title, 1);
    QToolButton *close = toolButton(Glyph::close, Qt::white, 24, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeSelectFile"));
    connect(close, &QToolButton::clicked, panel, [panel] { OverlayHost::closeDialog(panel); });
    headRow->addWidget(close);
    column->addWidget(head);

    auto *list = new QWidget;
    auto *pageHolder = new QVBoxLayout(list);
    pageHolder->setContentsMargins(0, 0, 0, 0);
    // Kept so that a later fillSelectFileList call, such as one at the end of a retried load,
    // redraws into this dialog for this key.
    m_selectFileList = list;
    m_selectFileKey = key;
    // Drawn again when a retried load ends while the dialog is open.
    fillSelectFileList();
    auto *scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 1);

    // Kept for viewFile, which hands it to the preview window as its origin dialog.
    m_selectFilePanel = panel;
    DialogOptions options;
    // Unlike the form, this dialog closes on a click outside it; at full height it covers the
    // form.
    options.barrierDismissible = true;
    options.padding = 0;
    options.widthFraction = 0.8;
    options.heightFraction = 1.0;
    // The task stays suspended until the dialog is closed.
    co_await host->showDialog(panel, options);
}

QCoro::Task<> FinalReportForm::viewFile(FileInfo file, QString key)
{
    QPointer<FinalReportForm> self(this);
    // The dialog the preview came from, held apart from the form.
    const QPointer<QWidget> origin = m_selectFilePanel;
    const ReportClaimKey claim = m_spec.claim;
    PageWindowRegistry *windows = m_spec.windows;
    QPointer<QWidget> busy;
    try {
        // Lowercased for a case-insensitive extension check, so "A.PDF" is accepted; the window
        // key below uses the same lowercased name.
        const QString lower = file.fileName.toLower();
        if (!lower.endsWith(QLatin1String(".pdf")))
            throw TextException::withMessage(QStringLiteral("Unsupported file type: ") + lower);
        // A non-dismissible spinner is shown while the copy is fetched, and only when there is a
        // host to show it in.
        if (OverlayHost *host = OverlayHost::of(this)) {
            auto *spinner = new QWidget;
            spinner->setObjectName(QStringLiteral("previewBusy"));
            spinner->setAccessibleName(QStringLiteral("Loading"));
            auto *box = new QVBoxLayout(spinner);
            box->addWidget(new ProgressRing(AppColors::accentOrange(), 40), 0, Qt::AlignCenter);
            busy = spinner;
            DialogOptions options;
            options.dismissible = false;
            options.barrierDismissible = false;
            QCoro::connect(host->showDialog(spinner, options), host, [](const QVariant &) {});
        }
        // A private copy on disk, read by the viewer as it needs it and
        // deleted when the window closes.
        auto fetching = DocumentService::instance().getCaseFiles(claim.caseType, claim.claimNo, claim.company,
                                                                 file.fileName);
        const std::optional<TemporaryCopy> copy = co_await std::move(fetching);
        // The spinner is closed on both paths: here when the fetch returns, and in the catch when
        // something throws.
        if (busy)
            OverlayHost::closeDialog(busy);
        // A missing or zero-size copy, or a form closed during the fetch, ends with the error
        // notice rather than a window.
        if (!copy || copy->size() == 0 || !self)
            throw TextException::withMessage(QStringLiteral("PDF file could not be loaded."));
        // One key per lowercased file name; onClose hands it back to the registry to close this
        // file's window.
        const QString windowKey = QStringLiteral("pdf_") + lower;
        const QPointer<FinalReportForm> form(this);
        auto onClose = [windows, windowKey] {
            if (windows)
                windows->close(windowKey);
        };
        // Pages for a form that has gone are dropped.
        auto onPages = [form, key, file](const QList<int> &pages) {
            if (form)
                form->attachPages(key, file, pages);
            else
                qCInfo(lcUi) << "Pages picked for a closed report form were dropped";
        };
        auto *window = new MovablePreviewOverlayThis(*copy, file.fileName, std::move(onClose), std::move(onPages));
        window->setOriginDialog(origin);
        // Without a registry the window is deleted at once and nothing is shown.
        if (windows)
            windows->show(this, windowKey, window);
        else
            delete window;
    } catch (const std::exception &e) {
        if (busy)
            OverlayHost::closeDialog(busy);
        // Every failure here, including an unsupported file type, ends as a three-second top
        // notice; the attachment is left as it was.
        TopNotice::show(QStringLiteral("Error: ") + errorText(e), AppColors::error(), kNoticeDuration);
    }
}

// ---- pickers ------------------------------------------------------------------

QCoro::Task<> FinalReportForm::pickDate(QString key)
{
    QPointer<FinalReportForm> self(this);
    // Opens at today, limited to the spec's earliest and latest dates; a cancelled pick leaves the
    // text unchanged.
    const std::optional<QDate> picked =
        co_await DateTimePickers::pickDate(this, Clock::today(), m_spec.earliestDate, m_spec.latestDate);
    if (!self || !picked)
        co_return;
    if (TextController *holder = controller(key))
        holder->setText(FinalReportFields::fmt(*picked));
}

QCoro::Task<> FinalReportForm::pickTime(QString key)
{
    QPointer<FinalReportForm> self(this);
    // Opens at the current clock time; the pick is stored as text in the locale's short format.
    const std::optional<QTime> picked = co_await DateTimePickers::pickTime(this, Clock::now().time());
    if (!self || !picked)
        co_return;
    if (TextController *holder = controller(key))
        holder->setText(localTime(*picked));
}

QCoro::Task<> FinalReportForm::pickYear(QString key)
{
    QPointer<FinalReportForm> self(this);
    const int thisYear = Clock::today().year();
    // Offers 1900 through next year, starting at this year: when the clock's year is Y, the list
    // runs from 1900 to Y+1 with Y preselected.
    const std::optional<int> picked = co_await DateTimePickers::pickYear(this, 1900, thisYear + 1, thisYear);
    if (!self || !picked)
        co_return;
    if (TextController *holder = controller(key))
        holder->setText(QString::number(*picked));
}
