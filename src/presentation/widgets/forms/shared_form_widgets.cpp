/*
 * Builds the shared claim-form widgets: text fields, plain drop-downs, the investigator picker,
 * the case-trigger chips, the file list, section cards, the CSM block and the action row. A
 * FormTextField binds its editor to a TextController both ways. User edits pass through the input
 * formatters into the controller and the onChanged callback, while controller changes are written
 * back into the editor. Fields re-check themselves after their first validation, so a shown
 * message follows corrections. The SharedFormWidgets builders that take a BaseClaimFormState
 * connect its change signals to the block they build. Each connection is scoped to that block and
 * guarded by a QPointer, so a deleted state is never touched.
 */
#include "presentation/widgets/forms/shared_form_widgets.h"

#include "presentation/widgets/common/progress_ring.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/selectable_text.h"
#include "presentation/widgets/common/flow_layout.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/searchable_dropdown.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace {

// The message used by both text fields and drop-downs when a required value is missing.
const QString kRequired = QStringLiteral("This field is required");

// %1 becomes the widget type, for example "QComboBox", so one sheet styles all editors. The error
// property set in showMessage and validate selects the red-border rule.
QString fieldStyleSheet(const char *type)
{
    return QStringLiteral("%1 { background: rgba(255, 255, 255, 204); border: 1px solid #BDBDBD; border-radius: 8px;"
                          " padding: 8px 10px; color: #212121; }"
                          "%1:focus { border: 1px solid #2196F3; }"
                          "%1[error=\"true\"] { border: 1px solid #F44336; }")
        .arg(QLatin1String(type));
}

// Only affects on-screen keyboards and input methods; no character is rejected here. Plain text
// gets no hints.
Qt::InputMethodHints hintsFor(KeyboardType type)
{
    switch (type) {
    case KeyboardType::number: return Qt::ImhDigitsOnly;
    case KeyboardType::decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardType::email: return Qt::ImhEmailCharactersOnly;
    case KeyboardType::datetime: return Qt::ImhDate | Qt::ImhTime;
    case KeyboardType::text: break;
    }
    return Qt::ImhNone;
}

QLabel *errorLine(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text, so a validator message containing markup shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::error()).applyTo(label);
    // Hidden until a message arrives, so an empty error line takes no space.
    label->hide();
    return label;
}

// Scrolling a form over a drop-down scrolls the form: only a drop-down the
// user is working in (focused) turns the wheel into a choice.
class WheelOnlyWhenFocused : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // qobject_cast gives null for a non-widget, so such events pass through untouched.
        if (event->type() == QEvent::Wheel && widget && !widget->hasFocus()) {
            // Not taken: it goes on to the scroll area around the form.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    // A label with a buddy reads "&" as a shortcut mark; labels show it as typed.
    auto *label = new QLabel(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::labelMedium).withColor(AppColors::mutedText()).applyTo(label);
    return label;
}

// Flat (auto-raised) tool button whose glyph is drawn at the given pixel size, 18 unless set.
QToolButton *iconButton(Glyph glyph, const QColor &color, const QString &tooltip, const QString &accessibleName,
                        QWidget *parent, int size = 18)
{
    auto *button = new QToolButton(parent);
    button->setIcon(PaintedIcon::icon(glyph, color, size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    button->setAccessibleName(accessibleName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Hides a widget now and deletes it once its own signal handlers are done
// (a chip's remove button removes the chip).
void retire(QWidget *widget)
{
    widget->hide();
    // Taken off its parent at once, so the parent's findChildren, used by FormKey::fields and the
    // tab-order pass, no longer finds it while deletion waits.
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace

// ---- input formatters ----

InputFormatter InputFormatters::digitsOnly()
{
    // Ignores the previous text and keeps only ASCII digits, so "a1-2b" becomes "12".
    return [](const QString &, const QString &text) {
        QString digits;
        for (const QChar c : text) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        return digits;
    };
}

InputFormatter InputFormatters::maxLength(int length)
{
    // Keeps the first length characters, so "123456" with a length of 4 becomes "1234".
    return [length](const QString &, const QString &text) { return text.left(length); };
}

InputFormatter InputFormatters::pattern(const QString &pattern)
{
    // Anchored, so the whole text must match, not just part of it.
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    return [whole](const QString &previous, const QString &typed) {
        // A rejected edit brings back the previous text. For example, with "\d{0,3}", typing "12a"
        // over "12" leaves "12".
        return whole.match(typed).hasMatch() ? typed : previous;
    };
}

// ---- FormTextField ----

FormTextField::FormTextField(TextController &controller, const QString &label, FormFieldOptions options,
                             QWidget *parent)
    : ValidatingField(parent)
    , m_controller(&controller)
    , m_options(std::move(options))
    , m_shownText(controller.text())
{
    // A filled field uses the heavier label, wider spacing and the grey box. Otherwise the editor
    // carries its own bordered style.
    const bool filled = m_options.filled;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, m_options.bottomMargin);
    column->setSpacing(filled ? 8 : 4);

    // Required fields show " *" after the label; the editor's accessible name stays the bare
    // label.
    m_label = fieldLabel(m_options.isRequired ? label + QStringLiteral(" *") : label, this);
    if (filled) {
        AppTheme::textStyle(TextRole::labelLarge).withWeight(QFont::DemiBold).withColor(AppColors::onSurface())
            .applyTo(m_label);
    }
    column->addWidget(m_label);

    // The filled look puts icon, editor and picker button in one grey box.
    QWidget *rowHost = this;
    if (filled) {
        m_fillBox = new QFrame(this);
        m_fillBox->setObjectName(QStringLiteral("fillBox"));
        m_fillBox->setStyleSheet(QStringLiteral("QFrame#fillBox { background: %1; border: 1px solid transparent;"
                                                " border-radius: 10px; }"
                                                "QFrame#fillBox[focused=\"true\"] { border: 1px solid %2; }"
                                                "QFrame#fillBox[error=\"true\"] { border: 1px solid %3; }")
                                     .arg(AppColors::fieldFill().name(), AppColors::primary().name(),
                                          AppColors::error().name()));
        rowHost = m_fillBox;
    }
    auto *row = new QHBoxLayout();
    row->setSpacing(4);
    if (filled) {
        row->setContentsMargins(12, 0, 6, 0);
        // In the filled look, the prefix icon is a separate label inside the box. In the plain
        // look, it becomes a line-edit action further down.
        if (!m_options.perfixIcon.isNull()) {
            m_prefixLabel = new QLabel(rowHost);
            m_prefixLabel->setPixmap(m_options.perfixIcon.pixmap(20, 20));
            row->addWidget(m_prefixLabel, 0, Qt::AlignVCenter);
        }
    }
    const QString plainLook = QStringLiteral("%1 { background: transparent; border: none; padding: 9px 4px;"
                                             " color: #212121; }");
    // A multi-line or growing field gets a QPlainTextEdit; everything else gets a QLineEdit.
    // Exactly one of the two is created, and m_editor points at it.
    if (m_options.maxLines > 1 || m_options.growsWithText) {
        m_textEdit = new QPlainTextEdit(rowHost);
        m_textEdit->setPlainText(controller.text());
        // Tab leaves the field instead of typing a tab character, matching the single-line fields.
        m_textEdit->setTabChangesFocus(true);
        m_textEdit->setReadOnly(m_options.readOnly);
        m_textEdit->setStyleSheet(filled ? plainLook.arg(QLatin1String("QPlainTextEdit"))
                                         : fieldStyleSheet("QPlainTextEdit"));
        if (m_options.growsWithText) {
            m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_textEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // Any relayout of the text, from typing or from a width change that rewraps it, refits
            // the height.
            connect(m_textEdit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                    this, &FormTextField::fitHeight);
            fitHeight();
        } else {
            const int lines = std::max(m_options.maxLines, 1);
            // A fixed box of maxLines lines plus 24 for frame and padding. For example, 3 lines at
            // a spacing of 16 give 72.
            m_textEdit->setFixedHeight(m_textEdit->fontMetrics().lineSpacing() * lines + 24);
        }
        connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
            // QPlainTextEdit::textChanged also fires for setPlainText from setEditorText.
            // m_syncing filters those out, so only typing counts as an edit. QLineEdit needs no
            // guard because textEdited fires for typing only.
            if (!m_syncing)
                userEdited(m_textEdit->toPlainText());
        });
        // The plain-text editor receives mouse events on its viewport, so the viewport is filtered
        // too, for focus styling and onTap.
        m_textEdit->viewport()->installEventFilter(this);
        m_editor = m_textEdit;
    } else {
        m_lineEdit = new QLineEdit(controller.text(), rowHost);
        m_lineEdit->setReadOnly(m_options.readOnly);
        m_lineEdit->setStyleSheet(filled ? plainLook.arg(QLatin1String("QLineEdit")) : fieldStyleSheet("QLineEdit"));
        m_lineEdit->setMinimumHeight(40);
        if (!m_options.perfixIcon.isNull() && !filled)
            m_prefixAction = m_lineEdit->addAction(m_options.perfixIcon, QLineEdit::LeadingPosition);
        // Date and time fields get the picker button instead of a suffix icon.
        if (!m_options.suffixIcon.isNull() && !m_options.isDateField && !m_options.isTimeField)
            m_lineEdit->addAction(m_options.suffixIcon, QLineEdit::TrailingPosition);
        connect(m_lineEdit, &QLineEdit::textEdited, this, &FormTextField::userEdited);
        m_editor = m_lineEdit;
    }
    m_editor->setInputMethodHints(hintsFor(m_options.keyboardType));
    m_editor->setAccessibleName(label);
    m_editor->installEventFilter(this);
    // The label's shortcut and a click on it focus the editor.
    m_label->setBuddy(m_editor);
    using BusyRing = FormFieldOptions::BusyRing;
    // The ring stays hidden until setBusy(true).
    if (m_options.busyRing != BusyRing::none) {
        m_busyRing = new ProgressRing(AppColors::primary(), 16, rowHost);
        m_busyRing->setAccessibleName(QStringLiteral("Checking"));
        m_busyRing->hide();
    }
    if (m_busyRing && m_options.busyRing == BusyRing::leading)
        row->addWidget(m_busyRing, 0, Qt::AlignVCenter);
    row->addWidget(m_editor, 1);
    if (m_busyRing && m_options.busyRing == BusyRing::trailing)
        row->addWidget(m_busyRing, 0, Qt::AlignVCenter);

    if (m_options.isDateField || m_options.isTimeField) {
        const bool date = m_options.isDateField;
        m_pickerButton = iconButton(date ? Glyph::calendar : Glyph::clock, AppColors::primary(),
                                    date ? QStringLiteral("Select date") : QStringLiteral("Select time"),
                                    (date ? QStringLiteral("Select date: ") : QStringLiteral("Select time: ")) + label,
                                    rowHost, 22);
        m_pickerButton->setFocusPolicy(Qt::StrongFocus);
        // The picker button calls the same onTap as a click on the editor. Without onTap it does
        // nothing.
        connect(m_pickerButton, &QToolButton::clicked, this, [this] {
            if (m_options.onTap)
                m_options.onTap();
        });
        row->addWidget(m_pickerButton, 0, Qt::AlignVCenter);
    }
    if (!m_options.suffixText.isEmpty()) {
        auto *suffixText = new QLabel(m_options.suffixText, rowHost);
        suffixText->setObjectName(QStringLiteral("suffixText"));
        AppTheme::textStyle(TextRole::bodyLarge).withColor(AppColors::mutedText()).applyTo(suffixText);
        row->addWidget(suffixText, 0, Qt::AlignVCenter);
    }
    if (m_options.suffix) {
        // The caller's suffix widget is moved into the row, so it is deleted along with the field.
        m_options.suffix->setParent(rowHost);
        row->addWidget(m_options.suffix, 0, Qt::AlignVCenter);
    }
    if (m_fillBox) {
        m_fillBox->setLayout(row);
        column->addWidget(m_fillBox);
    } else {
        column->addLayout(row);
    }

    m_error = errorLine(this);
    column->addWidget(m_error);

    // Keeps the editor in step when the controller is set from elsewhere, for example by a picker
    // or a reset.
    connect(&controller, &TextController::textChanged, this, [this](const QString &text) {
        m_shownText = text;
        // The editor is rewritten only when it differs, so a change that came from typing keeps
        // the cursor. A rewrite puts the cursor at the end.
        if (editorText() != text)
            setEditorText(text, static_cast<int>(text.size()));
        // A value set by a picker corrects a shown message as typing does.
        if (m_validated && m_validationMessage)
            validate();
    });
    // Shows any errorText given in the options right away. No check has run yet.
    showMessage();
}

void FormTextField::setBusy(bool busy)
{
    // A field built with BusyRing::none ignores busy changes.
    if (!m_busyRing)
        return;
    m_busyRing->setVisible(busy);
    // A trailing ring turns beside the icons and leaves them shown.
    if (m_options.busyRing != FormFieldOptions::BusyRing::leading)
        return;
    // The ring takes the leading icon's place while it turns.
    if (m_prefixAction)
        m_prefixAction->setVisible(!busy);
    if (m_prefixLabel)
        m_prefixLabel->setVisible(!busy);
}

// Exactly one of the two editors exists, chosen in the constructor.
QString FormTextField::editorText() const { return m_lineEdit ? m_lineEdit->text() : m_textEdit->toPlainText(); }

void FormTextField::setEditorText(const QString &text, int cursor)
{
    // Raised across the write, so the editor's own change signal is not taken as user typing.
    m_syncing = true;
    // Out-of-range positions are pulled in. For example, -2 becomes 0, and 10 on a 4-character
    // text becomes 4.
    cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    if (m_lineEdit) {
        m_lineEdit->setText(text);
        m_lineEdit->setCursorPosition(cursor);
    } else {
        m_textEdit->setPlainText(text);
        QTextCursor place = m_textEdit->textCursor();
        place.setPosition(cursor);
        m_textEdit->setTextCursor(place);
    }
    m_syncing = false;
}

void FormTextField::fitHeight()
{
    if (!m_textEdit || !m_options.growsWithText)
        return;
    // The laid-out height of every block (wrapped lines included), plus what
    // the frame and padding take around the viewport.
    const QTextDocument *document = m_textEdit->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    qreal content = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        content += layout->blockBoundingRect(block).height();
    // Before the editor is shown, its viewport has no real size yet, so 18 stands in for the frame
    // and padding until the Show event refits it.
    const int chrome = m_textEdit->isVisible() ? m_textEdit->height() - m_textEdit->viewport()->height() : 18;
    // For example, two 17-high blocks with a document margin of 4 and a chrome of 18 give ceil(34
    // + 8) + 18 = 60.
    const int height = static_cast<int>(std::ceil(content + 2 * document->documentMargin())) + chrome;
    // Never shorter than 40, the height of a single-line field.
    const int fitted = std::max(height, 40);
    // Sets the height only when it changed, so a refit with no change triggers no extra layout
    // pass.
    if (m_textEdit->minimumHeight() != fitted || m_textEdit->maximumHeight() != fitted)
        m_textEdit->setFixedHeight(fitted);
}

void FormTextField::userEdited(const QString &typed)
{
    QString text = typed;
    // Formatters run in order, and each receives the last accepted text and the previous
    // formatter's output. For example, digitsOnly and then maxLength(3) turn "1a2b34" into "123".
    for (const InputFormatter &format : m_options.inputFormatters) {
        if (format)
            text = format(m_shownText, text);
    }
    // When a formatter changed the text, the cursor moves back by the number of characters
    // removed. For example, "12a|3" becomes "123" with the cursor at 3 - 1 = 2, between 2 and 3.
    if (text != typed) {
        const int at = m_lineEdit ? m_lineEdit->cursorPosition() : m_textEdit->textCursor().position();
        setEditorText(text, at - static_cast<int>(typed.size() - text.size()));
    }
    m_shownText = text;
    // setText emits textChanged, and the controller handler then finds the editor already equal
    // and leaves it alone.
    if (m_controller)
        m_controller->setText(text);
    if (m_options.onChanged)
        m_options.onChanged(text);
    // Once checked, a message follows the user's corrections.
    if (m_validated && m_validationMessage)
        validate();
}

bool FormTextField::eventFilter(QObject *watched, QEvent *event)
{
    const bool onEditor = watched == m_editor || (m_textEdit && watched == m_textEdit->viewport());
    // Drives the focused-border rule of the filled box from the editor's focus.
    if (onEditor && m_fillBox && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        AppTheme::setStyleProperty(m_fillBox, "focused", event->type() == QEvent::FocusIn);
    // Refits once the editor is shown, when the real frame size can be measured.
    if (onEditor && m_textEdit && m_options.growsWithText && event->type() == QEvent::Show)
        fitHeight();
    // A turned-off field opens nothing: a disabled editor's mouse events
    // still pass its filters, and a value picked there would be dropped.
    if (onEditor && m_options.onTap && m_editor->isEnabled()) {
        // A left-button release on the editor opens the picker. The event is not consumed, so the
        // editor still handles it.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_options.onTap();
        } else if (event->type() == QEvent::KeyPress && m_options.readOnly) {
            // A read-only picker field opens its picker from the keyboard too.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_options.onTap();
                return true;
            }
        }
    }
    // Every event not consumed above goes on to the editor as usual.
    return ValidatingField::eventFilter(watched, event);
}

std::optional<QString> FormTextField::validate()
{
    // Checks the controller's text when there is one, so a value set in code counts even before
    // the editor shows it.
    const QString value = m_controller ? m_controller->text() : editorText();
    std::optional<QString> message;
    // Whitespace-only text counts as empty. The validator runs only when the required check
    // passes, so its message never replaces "This field is required".
    if (m_options.isRequired && value.trimmed().isEmpty())
        message = kRequired;
    else if (m_options.validator)
        message = m_options.validator(value);
    m_validationMessage = message;
    // From now on, edits and controller changes re-check while a message is shown.
    m_validated = true;
    showMessage();
    return message;
}

std::optional<QString> FormTextField::shownError() const
{
    // A validation message wins over the errorText passed in. The external error shows only while
    // the field's own checks pass or have not run.
    return m_validationMessage ? m_validationMessage : m_options.errorText;
}

// An external message, for example from the server. It stays hidden behind any validation message.
void FormTextField::setErrorText(const std::optional<QString> &errorText)
{
    m_options.errorText = errorText;
    showMessage();
}

void FormTextField::showMessage()
{
    const std::optional<QString> message = shownError();
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    m_editor->setAccessibleDescription(message.value_or(QString()));
    // Sets the error property that selects the red-border rule in the editor's style sheet.
    AppTheme::setStyleProperty(m_editor, "error", message.has_value());
    if (m_fillBox)
        AppTheme::setStyleProperty(m_fillBox, "error", message.has_value());
}

// ---- FormDropdownField ----

FormDropdownField::FormDropdownField(const QStringList &options, const QString &label,
                                     std::function<void(const QString &)> onChanged, Options fieldOptions,
                                     QWidget *parent)
    : ValidatingField(parent)
    , m_options(std::move(fieldOptions))
    , m_onChanged(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(4);
    m_label = fieldLabel(m_options.isRequired ? label + QStringLiteral(" *") : label, this);
    column->addWidget(m_label);

    auto *row = new QHBoxLayout();
    if (!m_options.perfixIcon.isNull()) {
        auto *icon = new QLabel(this);
        icon->setPixmap(m_options.perfixIcon.pixmap(20, 20));
        row->addWidget(icon);
    }
    m_combo = new QComboBox(this);
    m_combo->addItems(options);
    // The placeholder shows while no option is chosen.
    m_combo->setPlaceholderText(QString::fromLatin1(SharedFormWidgets::kDropdownHint));
    // Starts with no choice, so value() is empty until the user picks one.
    m_combo->setCurrentIndex(-1);
    m_combo->setMinimumHeight(40);
    m_combo->setAccessibleName(label);
    m_combo->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the combo, so it is deleted with it.
    m_combo->installEventFilter(new WheelOnlyWhenFocused(m_combo));
    m_combo->setStyleSheet(fieldStyleSheet("QComboBox"));
    m_combo->view()->setStyleSheet(QStringLiteral("background: white;"));
    m_label->setBuddy(m_combo);
    row->addWidget(m_combo, 1);
    column->addLayout(row);
    m_error = errorLine(this);
    column->addWidget(m_error);

    // activated fires only for a user's choice, not for setCurrentIndex. A shown message is
    // re-checked so it clears once the choice is valid.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_onChanged)
            m_onChanged(m_combo->itemText(index));
        if (m_message)
            validate();
    });
}

std::optional<QString> FormDropdownField::value() const
{
    // Index -1 means nothing chosen. That is reported as no value, not as empty text.
    if (m_combo->currentIndex() < 0)
        return std::nullopt;
    return m_combo->currentText();
}

std::optional<QString> FormDropdownField::validate()
{
    const std::optional<QString> current = value();
    // A validator replaces the required check entirely, so with both set only the validator
    // decides.
    if (m_options.validator)
        m_message = m_options.validator(current);
    else if (m_options.isRequired && (!current || current->isEmpty()))
        m_message = kRequired;
    else
        m_message.reset();
    m_error->setText(m_message.value_or(QString()));
    m_error->setVisible(m_message.has_value());
    m_combo->setAccessibleDescription(m_message.value_or(QString()));
    AppTheme::setStyleProperty(m_combo, "error", m_message.has_value());
    return m_message;
}

std::optional<QString> FormDropdownField::shownError() const { return m_message; }

// ---- InvestigatorDropdown ----

InvestigatorDropdown::InvestigatorDropdown(const QString &label, std::function<void(const QString &)> onChanged,
                                           std::function<void(const std::optional<QString> &)> onCustomChanged,
                                           QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_onCustomChanged(std::move(onCustomChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(6);

    auto *header = new QHBoxLayout();
    auto *title = new QLabel(label, this);
    title->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::titleSmall).withWeight(QFont::Bold).applyTo(title);
    header->addWidget(title);
    // A range of 0 to 0 makes the bar a busy indicator with no progress value.
    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 4);
    m_spinner->setAccessibleName(QString::fromLatin1(kLoadingEntry));
    m_spinner->hide();
    header->addWidget(m_spinner);
    header->addStretch(1);
    column->addLayout(header);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("investigatorBox"));
    box->setStyleSheet(QStringLiteral("QFrame#investigatorBox { background: #E3F2FD; border-radius: 8px; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    SearchableDropdown::Options options;
    options.hint = QStringLiteral("Select investigator");
    options.searchLabel = QStringLiteral("Search investigator name");
    // The list narrows one second after the last keystroke in the search box.
    options.searchDelay = std::chrono::seconds(1);
    m_dropdown = new SearchableDropdown(options, box);
    // Named by the choice it shows; the title labels it.
    m_dropdown->button()->setAccessibleDescription(label);
    boxLayout->addWidget(m_dropdown);
    column->addWidget(box);
    title->setBuddy(m_dropdown);

    // Holds the free-text name, shown only while the Miscellaneous entry is chosen.
    m_customBox = new QWidget(this);
    auto *customLayout = new QVBoxLayout(m_customBox);
    customLayout->setContentsMargins(0, 4, 0, 0);
    customLayout->setSpacing(4);
    auto *customLabel = fieldLabel(QStringLiteral("Custom Investigator Name"), m_customBox);
    m_custom = new QLineEdit(m_customBox);
    m_custom->setAccessibleName(QStringLiteral("Custom Investigator Name"));
    m_custom->setStyleSheet(fieldStyleSheet("QLineEdit"));
    m_custom->setMinimumHeight(40);
    customLabel->setBuddy(m_custom);
    customLayout->addWidget(customLabel);
    customLayout->addWidget(m_custom);
    m_customBox->hide();
    column->addWidget(m_customBox);

    connect(m_dropdown, &SearchableDropdown::itemChosen, this, &InvestigatorDropdown::chosen);
    // Only typing reports a custom name; setCustomName writes the box without calling back.
    connect(m_custom, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_onCustomChanged)
            m_onCustomChanged(text);
    });
}

void InvestigatorDropdown::setInvestigators(const QStringList &names, bool isLoading)
{
    m_names = names;
    m_loading = isLoading;
    m_spinner->setVisible(isLoading);
    // While loading, the list holds only the loading entry, which chosen() refuses.
    m_dropdown->setItems(isLoading ? QStringList{QString::fromLatin1(kLoadingEntry)} : names);
}

// Shows a choice made elsewhere without calling onChanged.
void InvestigatorDropdown::setSelected(const std::optional<QString> &name)
{
    m_selected = name;
    m_dropdown->setSelectedItem(name);
    showCustomField();
}

void InvestigatorDropdown::setCustomName(const QString &name)
{
    // Equal text is left alone, so typing keeps its cursor.
    if (m_custom->text() != name)
        m_custom->setText(name);
}

void InvestigatorDropdown::chosen(const QString &name)
{
    if (m_loading) {
        // The loading entry is no choice.
        m_dropdown->setSelectedItem(m_selected);
        return;
    }
    m_selected = name;
    if (m_onChanged)
        m_onChanged(name);
    // Choosing anything but Miscellaneous clears the stored custom name through
    // onCustomChanged(nullopt).
    if (name != QLatin1String(BaseClaimFormState::kMiscellaneous) && m_onCustomChanged)
        m_onCustomChanged(std::nullopt);
    showCustomField();
}

void InvestigatorDropdown::showCustomField()
{
    // An empty optional is never equal to the text, so no choice also hides the box.
    const bool show = m_selected == QLatin1String(BaseClaimFormState::kMiscellaneous);
    if (!show)
        m_custom->clear(); // shown anew, it starts empty
    m_customBox->setHidden(!show);
}

// ---- CaseTriggersBlock ----

CaseTriggersBlock::CaseTriggersBlock(std::function<void()> onAdd, std::function<void(const QString &)> onEdit,
                                     std::function<void(const QString &)> onRemove, TextController &controller,
                                     QWidget *parent)
    : QWidget(parent)
    , m_onAdd(std::move(onAdd))
    , m_onEdit(std::move(onEdit))
    , m_onRemove(std::move(onRemove))
    , m_controller(&controller)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Case Triggers"), this);
    AppTheme::textStyle(TextRole::titleMedium).withSize(16).withWeight(QFont::Bold).applyTo(title);
    column->addWidget(title);

    m_error = errorLine(this);
    // Restyled larger than the shared error line, since this message heads the whole block.
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_error);
    column->addWidget(m_error);

    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *fieldColumn = new QVBoxLayout();
    fieldColumn->setSpacing(4);
    auto *label = fieldLabel(QStringLiteral("Enter Trigger"), this);
    m_input = new QLineEdit(controller.text(), this);
    m_input->setPlaceholderText(QStringLiteral("e.g., High Value Claim, Multiple Claims"));
    m_input->setAccessibleName(QStringLiteral("Enter Trigger"));
    m_input->addAction(PaintedIcon::icon(Glyph::listAdd, AppColors::mutedText()), QLineEdit::LeadingPosition);
    m_input->setStyleSheet(fieldStyleSheet("QLineEdit"));
    m_input->setMinimumHeight(40);
    label->setBuddy(m_input);
    fieldColumn->addWidget(label);
    fieldColumn->addWidget(m_input);
    row->addLayout(fieldColumn, 1);
    m_add = new QPushButton(PaintedIcon::icon(Glyph::plus, Qt::white), QStringLiteral("Add"), this);
    m_add->setProperty("variant", QStringLiteral("accent"));
    m_add->setAutoDefault(false);
    m_add->setMinimumHeight(40);
    row->addWidget(m_add, 0, Qt::AlignBottom);
    column->addLayout(row);

    m_chips = new QWidget(this);
    // The flow layout becomes the chips widget's layout, and setTriggers and the lookups reach it
    // through m_chips->layout().
    new FlowLayout(m_chips, 8);
    column->addWidget(m_chips);
    m_empty = new QLabel(QString::fromLatin1(kEmptyHint), this);
    m_empty->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).withItalic().applyTo(m_empty);
    column->addWidget(m_empty);
    // Hidden until setTriggers reports at least one trigger; the empty hint shows instead.
    m_chips->hide();

    // Two-way binding with the controller. The reverse direction writes only differing text, so
    // typing keeps its cursor.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_controller)
            m_controller->setText(text);
    });
    connect(&controller, &TextController::textChanged, this, [this](const QString &text) {
        if (m_input->text() != text)
            m_input->setText(text);
    });
    // Enter in the input and the Add button both call onAdd. The block never reads the input
    // itself; the callback takes the text from the controller.
    const auto add = [this] {
        if (m_onAdd)
            m_onAdd();
    };
    connect(m_input, &QLineEdit::returnPressed, this, add);
    connect(m_add, &QPushButton::clicked, this, add);
}

void CaseTriggersBlock::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void CaseTriggersBlock::setTriggers(const OrderedTextMap &triggers)
{
    const QStringList names = triggers.keys();
    // Visibility is updated even when the names are unchanged, so an empty map always shows the
    // hint.
    m_empty->setHidden(!names.isEmpty());
    m_chips->setHidden(names.isEmpty());
    // The same names in the same order keep the current chips, so a button with focus is not
    // destroyed.
    if (names == m_names)
        return;
    m_names = names;
    QLayout *flow = m_chips->layout();
    // takeAt(0) returns null once the layout is empty, which ends the loop. The chips go through
    // retire because this may run from a chip's own remove click.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *old = item->widget())
            retire(old);
        delete item;
    }
    for (const QString &name : names) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("triggerChip"));
        // chipNames() and chip() find chips by this property.
        chip->setProperty("triggerName", name);
        chip->setStyleSheet(QStringLiteral(
            "QFrame#triggerChip { background: #FFF3E0; border: 1px solid #FFCC80; border-radius: 14px; }"));
        auto *layout = new QHBoxLayout(chip);
        layout->setContentsMargins(12, 2, 4, 2);
        layout->setSpacing(2);
        auto *text = new QLabel(name, chip);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        QToolButton *edit = iconButton(Glyph::pencil, AppColors::onSurface(), QStringLiteral("Edit trigger"),
                                       QStringLiteral("Edit trigger ") + name, chip, 14);
        edit->setObjectName(QStringLiteral("editTrigger"));
        QToolButton *remove = iconButton(Glyph::close, AppColors::error(), QStringLiteral("Remove trigger"),
                                         QStringLiteral("Remove trigger ") + name, chip, 14);
        remove->setObjectName(QStringLiteral("removeTrigger"));
        layout->addWidget(edit);
        layout->addWidget(remove);
        // The name is captured by value, so each button reports its own chip's trigger even after
        // the list changes.
        connect(edit, &QToolButton::clicked, this, [this, name] {
            if (m_onEdit)
                m_onEdit(name);
        });
        connect(remove, &QToolButton::clicked, this, [this, name] {
            if (m_onRemove)
                m_onRemove(name);
        });
        flow->addWidget(chip);
    }
    // The chips' tab order follows the text input and the Add button.
    QWidget *previous = m_add;
    for (int i = 0; i < flow->count(); ++i) {
        QWidget *chip = flow->itemAt(i)->widget();
        for (QToolButton *button : chip->findChildren<QToolButton *>()) {
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

QStringList CaseTriggersBlock::chipNames() const
{
    QStringList names;
    QLayout *flow = m_chips->layout();
    for (int i = 0; i < flow->count(); ++i) {
        if (QWidget *chip = flow->itemAt(i)->widget())
            names << chip->property("triggerName").toString();
    }
    return names;
}

// Returns the first chip with exactly that trigger name, or null when there is none.
QWidget *CaseTriggersBlock::chip(const QString &name) const
{
    QLayout *flow = m_chips->layout();
    for (int i = 0; i < flow->count(); ++i) {
        QWidget *chip = flow->itemAt(i)->widget();
        if (chip && chip->property("triggerName").toString() == name)
            return chip;
    }
    return nullptr;
}

// ---- FileUploadBlock ----

FileUploadBlock::FileUploadBlock(std::function<QIcon(const QString &)> iconFor, std::function<void()> onPick,
                                 std::function<void(int)> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_iconFor(std::move(iconFor))
    , m_onPick(std::move(onPick))
    , m_onRemove(std::move(onRemove))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Upload Documents"), this);
    AppTheme::textStyle(TextRole::titleMedium).withWeight(QFont::Bold).applyTo(title);
    column->addWidget(title);

    m_select = new QPushButton(PaintedIcon::icon(Glyph::paperclip, Qt::white), QStringLiteral("Select Documents"),
                               this);
    m_select->setProperty("variant", QStringLiteral("accent"));
    m_select->setAutoDefault(false);
    m_select->setMinimumHeight(40);
    column->addWidget(m_select, 0, Qt::AlignLeft);
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_onPick)
            m_onPick();
    });

    m_help = new QLabel(QString::fromLatin1(kHelpLine), this);
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::mutedText()).applyTo(m_help);
    column->addWidget(m_help);

    m_filesArea = new QWidget(this);
    auto *area = new QVBoxLayout(m_filesArea);
    area->setContentsMargins(0, 8, 0, 0);
    area->setSpacing(8);
    auto *heading = new QHBoxLayout();
    auto *selected = new QLabel(QStringLiteral("Selected Files:"), m_filesArea);
    AppTheme::textStyle(TextRole::titleSmall).withWeight(QFont::DemiBold).applyTo(selected);
    heading->addWidget(selected);
    m_badge = new QLabel(m_filesArea);
    m_badge->setObjectName(QStringLiteral("fileCountBadge"));
    m_badge->setStyleSheet(QStringLiteral(
        "QLabel#fileCountBadge { background: #E3F2FD; color: #1976D2; border-radius: 10px; padding: 2px 10px; }"));
    heading->addWidget(m_badge);
    heading->addStretch(1);
    area->addLayout(heading);
    m_tiles = new QWidget(m_filesArea);
    auto *tiles = new QVBoxLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(6);
    area->addWidget(m_tiles);
    auto *note = new QFrame(m_filesArea);
    note->setObjectName(QStringLiteral("uploadNote"));
    note->setStyleSheet(QStringLiteral("QFrame#uploadNote { background: #E3F2FD; border-radius: 8px; }"));
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 8, 12, 8);
    auto *noteIcon = new QLabel(note);
    noteIcon->setPixmap(PaintedIcon::pixmap(Glyph::infoOutline, AppColors::primaryDark(), 20));
    noteRow->addWidget(noteIcon);
    auto *noteText = new QLabel(QStringLiteral("Files will be automatically uploaded when you save the claim."), note);
    noteText->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::primaryDark()).applyTo(noteText);
    noteRow->addWidget(noteText, 1);
    area->addWidget(note);
    column->addWidget(m_filesArea);
    // Hidden until setFiles receives at least one file.
    m_filesArea->hide();
}

QString FileUploadBlock::sizeText(qint64 bytes)
{
    // Always in kilobytes with one decimal. For example, 1536 bytes give "1.5 KB", and 5 MiB give
    // "5120.0 KB".
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

void FileUploadBlock::setFiles(const QList<PickedFile> &files)
{
    // The tiles are rebuilt in full on every call, so each remove button's index matches the list
    // just passed in.
    m_filesArea->setHidden(files.isEmpty());
    m_badge->setText(QStringLiteral("%1 file(s) selected").arg(files.size()));
    QLayout *layout = m_tiles->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget())
            retire(old);
        delete item;
    }
    for (int index = 0; index < files.size(); ++index) {
        const PickedFile &file = files.at(index);
        auto *tile = new QFrame(m_tiles);
        tile->setObjectName(QStringLiteral("fileTile"));
        tile->setStyleSheet(QStringLiteral(
            "QFrame#fileTile { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(10, 6, 6, 6);
        row->setSpacing(10);
        auto *icon = new QLabel(tile);
        // Without an iconFor callback, the tile's icon stays empty.
        const QIcon fileIcon = m_iconFor ? m_iconFor(file.extension()) : QIcon();
        icon->setPixmap(fileIcon.pixmap(28, 28));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *name = new SelectablePathText(file.name, file.path, tile);
        name->setObjectName(QStringLiteral("fileName"));
        texts->addWidget(name);
        auto *size = new QLabel(sizeText(file.size), tile);
        size->setObjectName(QStringLiteral("fileSize"));
        AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::mutedText()).applyTo(size);
        texts->addWidget(size);
        row->addLayout(texts, 1);
        auto *badge = new QLabel(QStringLiteral("Will upload with claim"), tile);
        badge->setObjectName(QStringLiteral("uploadBadge"));
        badge->setStyleSheet(QStringLiteral(
            "QLabel#uploadBadge { background: #FFF3E0; color: #E65100; border-radius: 10px; padding: 2px 8px; }"));
        row->addWidget(badge);
        QToolButton *remove = iconButton(Glyph::close, AppColors::error(), QStringLiteral("Remove file"),
                                         QStringLiteral("Remove file ") + file.name, tile);
        remove->setObjectName(QStringLiteral("removeFile"));
        // The index is captured per tile. onRemove is expected to lead back to a new setFiles,
        // which renumbers the tiles.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            if (m_onRemove)
                m_onRemove(index);
        });
        row->addWidget(remove);
        layout->addWidget(tile);
    }
}

QList<QWidget *> FileUploadBlock::tiles() const
{
    QList<QWidget *> list;
    QLayout *layout = m_tiles->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *tile = layout->itemAt(i)->widget())
            list << tile;
    }
    return list;
}

// ---- SharedFormWidgets ----

FormTextField *SharedFormWidgets::buildFormField(TextController &controller, const QString &label,
                                                 FormFieldOptions options)
{
    // Built without a parent; the caller's layout takes ownership.
    return new FormTextField(controller, label, std::move(options));
}

FormDropdownField *SharedFormWidgets::buildDropdownField(const QStringList &options, const QString &label,
                                                         std::function<void(const QString &)> onChanged,
                                                         FormDropdownField::Options fieldOptions)
{
    return new FormDropdownField(options, label, std::move(onChanged), std::move(fieldOptions));
}

QWidget *SharedFormWidgets::buildSection(const QString &title, const QColor &color, const QList<QWidget *> &children,
                                         const QIcon &icon)
{
    // The header and body live in an inner widget that the ContainerStyle card wraps. The color
    // parameter goes to the card, not to the header.
    auto *inner = new QWidget();
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QFrame(inner);
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#sectionHeader { background: #2EC4B6; border-top-left-radius: 8px;"
                                         " border-top-right-radius: 8px; }"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(8);
    if (!icon.isNull()) {
        auto *iconLabel = new QLabel(header);
        iconLabel->setPixmap(icon.pixmap(24, 24));
        headerRow->addWidget(iconLabel);
    }
    auto *titleText = new SelectableHeaderText(title, std::nullopt, header);
    QFont font = AppTheme::baseFont();
    font.setPixelSize(20);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    titleText->setFont(font);
    titleText->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217); background: transparent;"));
    headerRow->addWidget(titleText, 1);
    column->addWidget(header);

    auto *body = new QWidget(inner);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(0);
    for (QWidget *child : children) {
        // Null children are skipped, so a caller can pass an optional field as nullptr.
        if (child)
            bodyLayout->addWidget(child);
    }
    column->addWidget(body);

    ContainerStyle::Options options;
    options.color = color;
    options.margin = QMargins(0, 0, 0, 16);
    // The card wraps the inner widget and is what is returned and named for accessibility.
    auto *card = new ContainerStyle(inner, options);
    card->setAccessibleName(title);
    return card;
}

QWidget *SharedFormWidgets::buildCSMSection(TextController &csmContact, TextController &csmEmail,
                                            TextController &csmName, Validator validator)
{
    auto *block = new QWidget();
    auto *grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(0);
    const QColor iconColor = AppColors::mutedText();

    FormFieldOptions name;
    name.perfixIcon = PaintedIcon::icon(Glyph::person, iconColor);
    name.validator = validator;
    FormFieldOptions email;
    email.keyboardType = KeyboardType::email;
    email.perfixIcon = PaintedIcon::icon(Glyph::email, iconColor);
    email.validator = validator;
    FormFieldOptions contact;
    contact.keyboardType = KeyboardType::phone;
    contact.perfixIcon = PaintedIcon::icon(Glyph::phone, iconColor);
    contact.validator = validator;

    grid->addWidget(buildFormField(csmName, QStringLiteral("CSM Name"), name), 0, 0);
    grid->addWidget(buildFormField(csmEmail, QStringLiteral("CSM Email"), email), 0, 1);
    // Name and email share the first row. Contact spans both columns of the second row. All three
    // use the same validator.
    grid->addWidget(buildFormField(csmContact, QStringLiteral("CSM Contact Number"), contact), 1, 0, 1, 2);
    return block;
}

InvestigatorDropdown *SharedFormWidgets::buildInvestigatorDropdown(
    const QStringList &investigators, bool isLoading, const QString &label,
    std::function<void(const QString &)> onChanged,
    std::function<void(const std::optional<QString> &)> onCustomChanged, const std::optional<QString> &selected)
{
    auto *picker = new InvestigatorDropdown(label, std::move(onChanged), std::move(onCustomChanged));
    // Items go in before the selection, so the selected name is shown against the list it belongs
    // to.
    picker->setInvestigators(investigators, isLoading);
    picker->setSelected(selected);
    return picker;
}

InvestigatorDropdown *SharedFormWidgets::buildInvestigatorDropdown(
    BaseClaimFormState &state, const QString &label, std::function<void(const QString &)> onChanged,
    std::function<void(const std::optional<QString> &)> onCustomChanged, const std::optional<QString> &selected)
{
    InvestigatorDropdown *picker = buildInvestigatorDropdown(state.investigators(), state.isLoadingInvestigators(),
                                                             label, std::move(onChanged), std::move(onCustomChanged),
                                                             selected);
    // Guards the state: the handler does nothing once the state is deleted. The connection's
    // context is the picker, so it also ends when the picker is deleted.
    QPointer<BaseClaimFormState> source(&state);
    QObject::connect(&state, &BaseClaimFormState::investigatorsChanged, picker, [picker, source] {
        if (source)
            picker->setInvestigators(source->investigators(), source->isLoadingInvestigators());
    });
    return picker;
}

CaseTriggersBlock *SharedFormWidgets::buildTriggersSection(std::function<void()> onAdd,
                                                           std::function<void(const QString &)> onEdit,
                                                           std::function<void(const QString &)> onRemove,
                                                           TextController &triggerController,
                                                           const std::optional<QString> &errorText,
                                                           const OrderedTextMap &triggers)
{
    auto *block = new CaseTriggersBlock(std::move(onAdd), std::move(onEdit), std::move(onRemove), triggerController);
    block->setError(errorText);
    block->setTriggers(triggers);
    return block;
}

CaseTriggersBlock *SharedFormWidgets::buildTriggersSection(BaseClaimFormState &state)
{
    QPointer<BaseClaimFormState> source(&state);
    auto onAdd = [source] {
        if (source)
            source->addTrigger();
    };
    auto onEdit = [source](const QString &name) {
        if (source)
            QCoro::connect(source->editTrigger(name), source.data(), [] {});
    };
    auto onRemove = [source](const QString &name) {
        if (source)
            source->removeTrigger(name);
    };
    CaseTriggersBlock *block = buildTriggersSection(onAdd, onEdit, onRemove, state.triggerController,
                                                    state.triggerError(), state.triggers());
    // Every trigger change rewrites both the error and the chips. setTriggers skips the rebuild
    // when the names did not change.
    QObject::connect(&state, &BaseClaimFormState::triggersChanged, block, [block, source] {
        if (!source)
            return;
        block->setError(source->triggerError());
        block->setTriggers(source->triggers());
    });
    return block;
}

FileUploadBlock *SharedFormWidgets::buildFileUploadSection(std::function<QIcon(const QString &)> iconFor,
                                                           std::function<void()> onPick,
                                                           std::function<void(int)> onRemove,
                                                           const QList<PickedFile> &pickedFiles)
{
    auto *block = new FileUploadBlock(std::move(iconFor), std::move(onPick), std::move(onRemove));
    block->setFiles(pickedFiles);
    return block;
}

FileUploadBlock *SharedFormWidgets::buildFileUploadSection(BaseClaimFormState &state)
{
    QPointer<BaseClaimFormState> source(&state);
    auto onPick = [source] {
        if (source)
            QCoro::connect(source->pickFiles(), source.data(), [] {});
    };
    auto onRemove = [source](int index) {
        if (source)
            source->removeFile(index);
    };
    FileUploadBlock *block =
        buildFileUploadSection(&BaseClaimFormState::getFileIcon, onPick, onRemove, state.pickedFiles());
    QObject::connect(&state, &BaseClaimFormState::pickedFilesChanged, block, [block, source] {
        if (source)
            block->setFiles(source->pickedFiles());
    });
    return block;
}

QWidget *SharedFormWidgets::buildActionButtons(std::function<void()> onCancel, std::function<void()> onSave,
                                               const QString &label)
{
    auto *row = new QWidget();
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), row);
    // Neither button is an auto-default, so Enter in a form field does not press Cancel or Save.
    cancel->setAutoDefault(false);
    cancel->setMinimumHeight(40);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: black; background: #EEEEEE; border: none;"
                                         " border-radius: 8px; padding: 8px 20px; }"
                                         "QPushButton:focus { border: 1px solid #2196F3; }"));
    auto *save = new QPushButton(label, row);
    // A fixed object name, so the save button can be found with findChild.
    save->setObjectName(QString::fromLatin1(kSaveActionName));
    save->setAutoDefault(false);
    save->setMinimumHeight(40);
    save->setProperty("variant", QStringLiteral("accent"));
    layout->addWidget(cancel);
    layout->addWidget(save);
    // The callbacks are moved into the handlers, and an empty callback makes its button do
    // nothing.
    QObject::connect(cancel, &QPushButton::clicked, row, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    QObject::connect(save, &QPushButton::clicked, row, [onSave = std::move(onSave)] {
        if (onSave)
            onSave();
    });
    ContainerStyle::Options options;
    options.padding = QMargins(16, 12, 16, 12);
    return new ContainerStyle(row, options);
}
