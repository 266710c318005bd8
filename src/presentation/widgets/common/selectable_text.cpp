/*
 * Labels whose text can be selected with the mouse, with a tinted selection and an optional line
 * limit. SelectableTextWidget keeps the selection colour and the line limit, and applies both
 * again after any style or font change. The subclasses only choose the default style, line limit
 * and tint. SelectablePathText copies a separate path on a plain click, and SelectableClaimField
 * puts a bold label and its value side by side in a row.
 */
#include "presentation/widgets/common/selectable_text.h"

#include "presentation/widgets/common/clipboard_helper.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace {
QColor blackAt(double opacity)
{
    QColor c(Qt::black);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}
} // namespace

SelectableTextWidget::SelectableTextWidget(const QString &text, std::optional<TextStyle> style,
                                           std::optional<int> maxLines, std::optional<QColor> selectionColor,
                                           QWidget *parent)
    : CachedHeightLabel(QString(), parent)
    , m_selectionColor(selectionColor.value_or(blackAt(0.3)))
    , m_maxLines(maxLines)
{
    setTextFormat(Qt::PlainText);
    // Mouse selection only: keyboard selection would show a caret.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setCursor(Qt::IBeamCursor);
    // No accessible name of its own: a label is named by the text it shows,
    // so the name follows every change of the text.
    QLabel::setText(text);
    if (style)
        setTextStyle(*style);
    // Set after the style, so that HighlightedText copies whatever text colour the style left in
    // the palette.
    setSelectionColor(m_selectionColor);
    // Runs after the style because the height cap depends on the font's line spacing.
    applyMaxLines();
}

void SelectableTextWidget::setSelectableText(const QString &text) { QLabel::setText(text); }

void SelectableTextWidget::setTextStyle(const TextStyle &style)
{
    style.applyTo(this);
    // Applied again for the same reason as in the constructor: the selected text must follow the
    // new text colour.
    setSelectionColor(m_selectionColor);
    applyMaxLines();
}

void SelectableTextWidget::setSelectionColor(const QColor &color)
{
    m_selectionColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Highlight, color);
    // Selected characters keep their own colour on the tinted background.
    p.setColor(QPalette::HighlightedText, p.color(QPalette::WindowText));
    setPalette(p);
}

void SelectableTextWidget::setMaxLines(std::optional<int> lines)
{
    m_maxLines = lines;
    applyMaxLines();
}

void SelectableTextWidget::applyMaxLines()
{
    if (!m_maxLines) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // A limit of 0 or below counts as one line.
    const int lines = std::max(1, *m_maxLines);
    if (lines == 1) {
        setWordWrap(false);
        // Narrower than its text when it must be: the rest is cut off.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    } else {
        setWordWrap(true);
    }
    const QFontMetrics fm(font());
    // Example: with 20 px line spacing and no margins, a limit of 2 caps the height at 41 px.
    setMaximumHeight(fm.lineSpacing() * lines + contentsMargins().top() + contentsMargins().bottom() + 1);
}

void SelectableTextWidget::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font change alters line spacing, so the cap is worked out again after QLabel has handled
    // the event.
    if (event->type() == QEvent::FontChange)
        applyMaxLines();
}

SelectableDataText::SelectableDataText(const QString &text, std::optional<TextStyle> style,
                                       std::optional<int> maxLines, QWidget *parent)
    : SelectableTextWidget(text, style.value_or(AppTheme::textStyle(TextRole::bodyMedium)), maxLines,
                           blackAt(0.2), parent)
{
}

SelectableFormText::SelectableFormText(const QString &text, std::optional<TextStyle> style, QWidget *parent)
    : SelectableTextWidget(text, style.value_or(AppTheme::textStyle(TextRole::bodySmall)), std::nullopt,
                           blackAt(0.2), parent)
{
}

SelectableHeaderText::SelectableHeaderText(const QString &text, std::optional<TextStyle> style, QWidget *parent)
    : SelectableTextWidget(text, style, std::nullopt, blackAt(0.3), parent)
{
}

SelectableErrorText::SelectableErrorText(const QString &text, QWidget *parent)
    : SelectableTextWidget(text, AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()),
                           std::nullopt, blackAt(0.2), parent)
{
    // Wraps but has no line limit, so a long error shows in full.
    setWordWrap(true);
}

SelectablePathText::SelectablePathText(const QString &text, const QString &path, QWidget *parent)
    : SelectableTextWidget(text, TextStyle{14, QFont::Medium, blackAt(0.87)}, 1, blackAt(0.2), parent)
{
    // The shown text and the copied path are kept apart; the tooltip shows the full path.
    setPath(text, path);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QStringLiteral("Click to copy path"));
}

void SelectablePathText::setPath(const QString &text, const QString &path)
{
    m_path = path;
    setSelectableText(text);
    setToolTip(path + QStringLiteral("\n\nClick to copy path"));
}

void SelectablePathText::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    SelectableTextWidget::mousePressEvent(event);
}

void SelectablePathText::mouseReleaseEvent(QMouseEvent *event)
{
    SelectableTextWidget::mouseReleaseEvent(event);
    // A click copies; a drag that selected text does not.
    const bool click = (event->position().toPoint() - m_pressPos).manhattanLength() < 4;
    // Nothing is copied while text is selected, so selecting a word does not overwrite the
    // clipboard.
    if (event->button() == Qt::LeftButton && click && !hasSelectedText())
        ClipboardHelper::copyToClipboard(m_path, this);
}

SelectableClaimField::SelectableClaimField(const QString &label, const QString &value,
                                           std::optional<TextStyle> valueStyle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    m_label = new SelectableFormText(label, TextStyle{14, QFont::Bold, blackAt(0.87)});
    m_label->setWordWrap(true);
    m_value = new SelectableDataText(value, valueStyle.value_or(AppTheme::textStyle(TextRole::bodyMedium)));
    m_value->setWordWrap(true);
    m_value->setToolTip(value);
    // The label's mnemonic moves focus to the value.
    m_label->setBuddy(m_value);
    // Screen readers hear which field a value belongs to.
    m_value->setAccessibleDescription(label);
    // Size policies Ignored let the stretch factors alone share the width.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 2 to 3: in a 500 px row, after the 8 px spacing, the label gets about 197 px and the
    // value about 295 px.
    row->addWidget(m_label, 2, Qt::AlignTop);
    row->addWidget(m_value, 3, Qt::AlignTop);
}
