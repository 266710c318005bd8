/*
 * Builds a dialog for editing one field. It shows the current value as read-only text, then a
 * combo box of fixed choices or a line edit, then an error line, then Cancel and Update. Both
 * inputs write into m_value. Update, or Return in the line edit, trims that value and checks it
 * against the field kind with checkValue; it then either shows the message or passes the value to
 * onSubmit and finishes. ClaimFieldEditing::edit chooses the editor for a cell: the date and time
 * pickers write straight through write, and any other field opens this dialog, whose onSubmit
 * starts the write without waiting for its result.
 */
#include "presentation/widgets/claim/reassign_field_dialog.h"

#include "platform/clock.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/forms/date_time_pickers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kContentWidth = 340;

// The return after the switch covers text and any value outside the listed cases, giving no hint.
Qt::InputMethodHints hintsOf(KeyboardType type)
{
    switch (type) {
    case KeyboardType::phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardType::number: return Qt::ImhDigitsOnly;
    case KeyboardType::decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardType::email: return Qt::ImhEmailCharactersOnly;
    case KeyboardType::datetime: return Qt::ImhDate | Qt::ImhTime;
    case KeyboardType::text: break;
    }
    return Qt::ImhNone;
}
} // namespace

// m_value starts as the current value, so pressing Update without a change submits the current
// value again, trimmed.
ReassignFieldDialog::ReassignFieldDialog(QString fieldName, QString currentValue, QString fieldType,
                                         std::function<void(const QString &)> onSubmit,
                                         std::optional<QStringList> options, QWidget *parent)
    : ActionDialogPanel(QStringLiteral("Reassign ") + fieldName, parent)
    , m_fieldName(std::move(fieldName))
    , m_fieldType(std::move(fieldType))
    , m_onSubmit(std::move(onSubmit))
    , m_value(currentValue)
{
    auto *content = new QWidget(this);
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_current = new QLabel(QStringLiteral("Current Value: ") + currentValue, content);
    m_current->setTextFormat(Qt::PlainText);
    m_current->setWordWrap(true);
    m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::bodyMedium).applyTo(m_current);
    column->addWidget(m_current);

    if (options) {
        auto *label = new QLabel(QStringLiteral("Select New Value:"), content);
        column->addWidget(label);
        m_options = new QComboBox(content);
        m_options->addItems(*options);
        m_options->setPlaceholderText(QString::fromLatin1(SharedFormWidgets::kDropdownHint));
        // An index of -1 shows the placeholder instead of selecting the first choice, and it
        // leaves m_value at the current value until the user picks something.
        m_options->setCurrentIndex(-1);
        m_options->setAccessibleName(QStringLiteral("Select New Value"));
        m_options->setMinimumHeight(40);
        label->setBuddy(m_options);
        column->addWidget(m_options);
        // activated fires only on a user's choice. An empty item text is ignored, so m_value keeps
        // its previous content.
        connect(m_options, &QComboBox::activated, this, [this](int index) {
            const QString chosen = m_options->itemText(index);
            if (!chosen.isEmpty())
                m_value = chosen;
        });
        setInitialFocus(m_options);
    } else {
        auto *label = new QLabel(QStringLiteral("Enter New Value:"), content);
        column->addWidget(label);
        m_field = new QLineEdit(currentValue, content);
        m_field->setInputMethodHints(hintsOf(keyboardTypeFor(m_fieldType)));
        m_field->setAccessibleName(QStringLiteral("Enter New Value"));
        m_field->setMinimumHeight(40);
        label->setBuddy(m_field);
        column->addWidget(m_field);
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_value = text; });
        connect(m_field, &QLineEdit::returnPressed, this, &ReassignFieldDialog::validateAndSubmit);
        setInitialFocus(m_field);
    }

    // One error line under the input serves both kinds of input.
    m_error = new QLabel(content);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    AppTheme::textStyle(TextRole::bodySmall).withSize(12).withColor(AppColors::error()).applyTo(m_error);
    m_error->hide();
    column->addWidget(m_error);
    contentLayout()->addWidget(content);

    QPushButton *cancel = addAction(QStringLiteral("Cancel"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: black; }"));
    QPushButton *update = addAction(QStringLiteral("Update"), Look::accent);
    // Cancel closes the dialog without calling onSubmit.
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(update, &QPushButton::clicked, this, &ReassignFieldDialog::validateAndSubmit);
}

QCoro::Task<> ReassignFieldDialog::open(QWidget *context, QString fieldName, QString currentValue, QString fieldType,
                                        std::function<void(const QString &)> onSubmit,
                                        std::optional<QStringList> options)
{
    auto *dialog = new ReassignFieldDialog(std::move(fieldName), std::move(currentValue), std::move(fieldType),
                                           std::move(onSubmit), std::move(options));
    const DialogOptions dialogOptions;
    co_await ActionDialogPanel::present(context, dialog, dialogOptions);
}

// The match is exact and case-sensitive, so for example "Phone" falls through to plain text.
KeyboardType ReassignFieldDialog::keyboardTypeFor(const QString &fieldType)
{
    if (fieldType == QLatin1String("phone"))
        return KeyboardType::phone;
    if (fieldType == QLatin1String("number"))
        return KeyboardType::number;
    if (fieldType == QLatin1String("amount"))
        return KeyboardType::decimal;
    if (fieldType == QLatin1String("email"))
        return KeyboardType::email;
    if (fieldType == QLatin1String("date"))
        return KeyboardType::datetime;
    return KeyboardType::text;
}

// The empty check comes first for every kind. Kinds other than phone, number and amount, such as
// email and date, are only checked for being non-empty.
std::optional<QString> ReassignFieldDialog::checkValue(const QString &fieldType, const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("This field cannot be empty");
    if (fieldType == QLatin1String("phone")) {
        static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
        // Exactly ten ASCII digits pass, so "98765 43210" fails because of the space.
        if (!tenDigits.match(value).hasMatch())
            return QStringLiteral("Phone number must be 10 digits");
    } else if (fieldType == QLatin1String("number")) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        (void)value.toLongLong(&ok, 10);
        // The regex alone would accept "99999999999999999999". The toLongLong flag rejects values
        // that overflow a 64-bit integer.
        if (!whole.match(value).hasMatch() || !ok)
            return QStringLiteral("Please enter a valid number");
    } else if (fieldType == QLatin1String("amount")) {
        // Digits with an optional point; "inf", "nan" and exponents are no amounts.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
        bool ok = false;
        const double amount = value.toDouble(&ok);
        // The regex accepts "12.", ".5" and "-3.25" but rejects "1e5" and "inf". isfinite also
        // rejects a huge digit string that converts to infinity.
        if (!decimal.match(value).hasMatch() || !ok || !std::isfinite(amount))
            return QStringLiteral("Please enter a valid amount");
    }
    return std::nullopt;
}

QString ReassignFieldDialog::pendingValue() const { return m_value; }

// Mirrors one message to three places: the label's text and visibility, the input's accessible
// description and the input's "error" style property. The input is whichever of the two exists.
void ReassignFieldDialog::setErrorText(std::optional<QString> text)
{
    m_errorText = std::move(text);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setVisible(m_errorText.has_value());
    QWidget *input = m_field ? static_cast<QWidget *>(m_field) : m_options;
    input->setAccessibleDescription(m_errorText.value_or(QString()));
    AppTheme::setStyleProperty(input, "error", m_errorText.has_value());
}

void ReassignFieldDialog::validateAndSubmit()
{
    // Only the trimmed copy is checked and submitted. For example, "  42 " is sent as "42", while
    // m_value keeps the spaces.
    const QString value = m_value.trimmed();
    // The old error is cleared first, so a passing value leaves no stale message behind.
    setErrorText(std::nullopt);
    if (auto message = checkValue(m_fieldType, value)) {
        setErrorText(std::move(message));
        return;
    }
    if (m_onSubmit)
        m_onSubmit(value);
    finish();
}

QCoro::Task<> ClaimFieldEditing::edit(QWidget *context, const ClaimFieldSpecs &fields, ClaimFieldCell cell,
                                      Write write)
{
    // The QPointer shows whether the context widget was destroyed during one of the awaits below.
    QPointer<QWidget> self(context);
    const ClaimFieldSpec *field = fields.byKey(cell.field);
    // Non-editable cells, unknown keys and locked fields open nothing.
    if (!cell.editable || !field || field->locked)
        co_return;
    const QString key = field->key;
    if (field->editor == FieldEditor::datePicker) {
        const std::optional<QDate> picked =
            co_await DateTimePickers::pickDate(context, Clock::today(), QDate(2000, 1, 1), QDate(2100, 1, 1));
        if (!self || !picked)
            co_return;
        // The date is written as day/month/year with two-digit day and month. The write is awaited
        // and its boolean result is ignored.
        auto writing = write(key, picked->toString(QStringLiteral("dd/MM/yyyy")));
        (void)co_await std::move(writing);
        co_return;
    }
    if (field->editor == FieldEditor::timePicker) {
        const QTime now = Clock::now().time();
        // The picker starts at the current time with the seconds dropped, and the result is
        // written as 24-hour HH:mm.
        const std::optional<QTime> picked = co_await DateTimePickers::pickTime(context, QTime(now.hour(), now.minute()));
        if (!self || !picked)
            co_return;
        auto writing = write(key, picked->toString(QStringLiteral("HH:mm")));
        (void)co_await std::move(writing);
        co_return;
    }
    // This runs inside validateAndSubmit just before the dialog finishes and cannot await.
    // QCoro::connect runs the write task tied to the context and ignores its result. Nothing is
    // written once the context is gone.
    std::function<void(const QString &)> onSubmit = [self, key, write](const QString &value) {
        if (!self)
            return;
        auto writing = write(key, value);
        QCoro::connect(std::move(writing), self.data(), [](bool) {});
    };
    // An empty options list leaves options unset, so the dialog shows a line edit.
    std::optional<QStringList> options;
    if (!field->options.isEmpty())
        options = field->options;
    // The kind string from dialogKind is what keyboardTypeFor and checkValue read in the dialog.
    auto dialog = ReassignFieldDialog::open(context, cell.label, cell.value, field->dialogKind(), std::move(onSubmit),
                                            std::move(options));
    co_await std::move(dialog);
}
