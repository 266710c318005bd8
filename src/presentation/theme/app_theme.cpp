/*
 * Builds the application's one light theme and the helpers widgets use to join it. lightTheme()
 * puts a base font, a palette drawn from AppColors and a style sheet into an AppTheme, and apply()
 * installs all three on the application. The sheet picks button and field looks from the dynamic
 * properties "variant" and "error", which widgets should change through setStyleProperty() so the
 * sheet is applied again. textStyle() maps each TextRole to a TextStyle. A TextStyle's with*
 * methods return altered copies, and its applyTo() sets a widget's font and text colours.
 */
#include "presentation/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QWidget>

// Starts from the given font so its family and other settings are kept, and overrides only pixel
// size, weight and italic. With the default QFont() argument, the application font supplies
// everything else.
QFont TextStyle::font(const QFont &base) const
{
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

void TextStyle::applyTo(QWidget *widget) const
{
    // The widget's own font is the base, so a family set on the widget survives. The colour goes
    // into WindowText, Text and ButtonText because labels, editable fields and buttons each read a
    // different palette role.
    widget->setFont(font(widget->font()));
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// Each with* method returns a changed copy and leaves this style as it was, so calls chain, e.g.
// textStyle(TextRole::bodyMedium).withSize(13).withItalic().
TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(int px) const
{
    TextStyle s = *this;
    s.pixelSize = px;
    return s;
}

TextStyle TextStyle::withWeight(QFont::Weight w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withItalic(bool on) const
{
    TextStyle s = *this;
    s.italic = on;
    return s;
}

// Every role gets the same onSurface ink with italic off. Display steps down by 4 px, and the
// other groups step down by 2 px. Roles of one size differ only in weight, e.g. titleMedium and
// bodyMedium are both 14 px, Medium versus Normal.
TextStyle AppTheme::textStyle(TextRole role)
{
    const QColor ink = AppColors::onSurface();
    switch (role) {
    // Brace initialisation fills pixelSize, weight and color in declaration order; italic keeps
    // its default of false.
    case TextRole::displayLarge: return {32, QFont::Bold, ink};
    case TextRole::displayMedium: return {28, QFont::Bold, ink};
    case TextRole::displaySmall: return {24, QFont::Bold, ink};
    case TextRole::headlineLarge: return {22, QFont::DemiBold, ink};
    case TextRole::headlineMedium: return {20, QFont::DemiBold, ink};
    case TextRole::headlineSmall: return {18, QFont::DemiBold, ink};
    case TextRole::titleLarge: return {16, QFont::Medium, ink};
    case TextRole::titleMedium: return {14, QFont::Medium, ink};
    case TextRole::titleSmall: return {12, QFont::Medium, ink};
    case TextRole::bodyLarge: return {16, QFont::Normal, ink};
    case TextRole::bodyMedium: return {14, QFont::Normal, ink};
    case TextRole::bodySmall: return {12, QFont::Normal, ink};
    case TextRole::labelLarge: return {14, QFont::Medium, ink};
    case TextRole::labelMedium: return {12, QFont::Medium, ink};
    case TextRole::labelSmall: return {10, QFont::Medium, ink};
    }
    // Reached only for a value that is none of the fifteen enumerators, such as a cast integer;
    // the struct defaults then give 14 px, Normal weight and the default colour.
    return {};
}

// Names are matched without regard to case, but the spelling kept is the one in wanted.
QStringList AppTheme::installedFamilies(const QStringList &wanted, const QStringList &installed)
{
    QStringList found;
    for (const QString &family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive))
            found.append(family);
    }
    // When nothing matches, the whole wanted list comes back rather than an empty one. For
    // example, wanted {"Inter", "Noto Sans"} with only "noto sans" installed gives {"Noto Sans"},
    // and with neither installed gives both.
    return found.isEmpty() ? wanted : found;
}

// The families list is a function-local static, filled on the first call only, so the font
// database is queried once and fonts installed later are not seen.
QFont AppTheme::baseFont()
{
    // Only the installed choices, in order: a missing first choice is left to
    // the system's substitution, which ignores the later choices and is slow.
    static const QStringList families = installedFamilies(
        {QStringLiteral("Segoe UI"), QStringLiteral("Inter"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
         QStringLiteral("Nimbus Sans")},
        QFontDatabase::families());
    QFont f;
    f.setFamilies(families);
    // 14 px matches the TextStyle default and bodyMedium, so text with no explicit role reads as
    // body text.
    f.setPixelSize(14);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Style sheet property selectors such as [variant="text"] are matched when a widget is polished,
// so setting the property alone leaves the old look. Unpolishing and then polishing makes the
// style apply the sheet again, and update() schedules the repaint.
void AppTheme::setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    // An unchanged value returns early and skips the re-polish, e.g. when "error" is set to true
    // on every keystroke.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {
// Focus rules swap border width for padding so the content does not move. A plain button has
// padding 12/16 and no border, and on focus has a 2 px border with padding 10/14. A field has a 1
// px border with padding 11/15, and on focus 2 px with 10/14. The outlined variant goes from 1 px
// with the inherited 12/16 to 2 px with 11/15. The coloured variants set only colours, so they
// keep the base button's padding and radius.
QString sheet()
{
    // Colours mirror AppColors; kept literal so the sheet reads as CSS.
    return QStringLiteral(R"CSS(
QPushButton {
    background-color: #2196F3; color: #FFFFFF; border: none; border-radius: 8px;
    padding: 12px 16px; font-weight: 500; min-height: 16px;
}
QPushButton:hover { background-color: #1E88E5; }
QPushButton:pressed { background-color: #1976D2; }
QPushButton:focus { outline: none; border: 2px solid rgba(0, 0, 0, 60); padding: 10px 14px; }
QPushButton:disabled { background-color: #BDBDBD; color: #FFFFFF; }
QPushButton[variant="text"] {
    background-color: transparent; color: #2196F3; padding: 8px 12px; border: none;
}
QPushButton[variant="text"]:hover { background-color: rgba(33, 150, 243, 20); }
QPushButton[variant="text"]:pressed { background-color: rgba(33, 150, 243, 40); }
QPushButton[variant="text"]:focus { border: 1px solid rgba(33, 150, 243, 120); padding: 7px 11px; }
QPushButton[variant="text"]:disabled { color: #9E9E9E; background-color: transparent; }
QPushButton[variant="outlined"] {
    background-color: transparent; color: #2196F3; border: 1px solid #2196F3;
}
QPushButton[variant="outlined"]:hover { background-color: rgba(33, 150, 243, 20); }
QPushButton[variant="outlined"]:focus { border: 2px solid #2196F3; padding: 11px 15px; }
QPushButton[variant="accent"] { background-color: #F27900; }
QPushButton[variant="accent"]:hover { background-color: #E06F00; }
QPushButton[variant="accent"]:pressed { background-color: #C86300; }
QPushButton[variant="login"] { background-color: #ED7600; }
QPushButton[variant="login"]:hover { background-color: #DB6C00; }
QPushButton[variant="login"]:pressed { background-color: #C46100; }
QPushButton[variant="danger"] { background-color: #F44336; }
QPushButton[variant="danger"]:hover { background-color: #E53935; }
QPushButton[variant="danger"]:pressed { background-color: #D32F2F; }
QPushButton[variant="success"] { background-color: #388E3C; }
QPushButton[variant="success"]:hover { background-color: #2E7D32; }
QPushButton[variant="success"]:pressed { background-color: #1B5E20; }
QPushButton[variant="success"]:disabled { background-color: #A5D6A7; }
QPushButton[variant="neutral"] { background-color: #9E9E9E; }
QPushButton[variant="neutral"]:hover { background-color: #8D8D8D; }
QPushButton[variant="neutral"]:pressed { background-color: #757575; }
QPushButton[variant="warning"] { background-color: #FF9800; color: #000000; }
QPushButton[variant="warning"]:hover { background-color: #FB8C00; }
QPushButton[variant="warning"]:pressed { background-color: #F57C00; }
QPushButton[variant="warning"]:disabled { background-color: #FFCC80; color: #616161; }
QPushButton[variant="accent"]:disabled, QPushButton[variant="login"]:disabled,
QPushButton[variant="danger"]:disabled { background-color: #F5B27A; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QTimeEdit, QSpinBox {
    background-color: #FFFFFF; color: #212121; border: 1px solid #9E9E9E; border-radius: 8px;
    padding: 11px 15px; selection-background-color: #90CAF9; selection-color: #212121;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus,
QTimeEdit:focus, QSpinBox:focus { border: 2px solid #2196F3; padding: 10px 14px; }
QLineEdit[error="true"], QComboBox[error="true"], QPlainTextEdit[error="true"] { border: 1px solid #F44336; }
QLineEdit[error="true"]:focus, QComboBox[error="true"]:focus, QPlainTextEdit[error="true"]:focus {
    border: 2px solid #F44336; padding: 10px 14px;
}
QLineEdit:disabled, QComboBox:disabled { background-color: #F5F5F5; color: #9E9E9E; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/svg/arrow_drop_down.svg); width: 20px; height: 20px; }
QDateEdit, QTimeEdit, QSpinBox { padding-right: 32px; }
QDateEdit:focus, QTimeEdit:focus, QSpinBox:focus { padding-right: 31px; }
QDateEdit::up-button, QTimeEdit::up-button, QSpinBox::up-button {
    subcontrol-origin: border; subcontrol-position: top right; width: 28px; border: none; margin: 3px 2px 0 0;
}
QDateEdit::down-button, QTimeEdit::down-button, QSpinBox::down-button {
    subcontrol-origin: border; subcontrol-position: bottom right; width: 28px; border: none; margin: 0 2px 3px 0;
}
QDateEdit::up-arrow, QTimeEdit::up-arrow, QSpinBox::up-arrow {
    image: url(:/svg/arrow_drop_up.svg); width: 20px; height: 20px;
}
QDateEdit::down-arrow, QTimeEdit::down-arrow, QSpinBox::down-arrow {
    image: url(:/svg/arrow_drop_down.svg); width: 20px; height: 20px;
}
QComboBox QAbstractItemView {
    background-color: #FFFFFF; border: 1px solid #C3C3C3; selection-background-color: #E3F2FD;
    selection-color: #212121; outline: none;
}

QCheckBox { spacing: 8px; }
QToolTip {
    background-color: #424242; color: #FFFFFF; border: none; padding: 6px 10px; border-radius: 4px;
}

QTabBar::tab {
    background: transparent; color: #757575; padding: 10px 18px; border: none;
    border-bottom: 2px solid transparent; font-weight: 500;
}
QTabBar::tab:selected { color: #2196F3; border-bottom: 2px solid #2196F3; }
QTabBar::tab:hover { color: #1976D2; }
QTabWidget::pane { border: none; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #C1C1C1; border-radius: 5px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: #A8A8A8; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: #C1C1C1; border-radius: 5px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QProgressBar {
    background-color: #E3F2FD; border: none; border-radius: 4px; height: 8px; text-align: center;
}
QProgressBar::chunk { background-color: #2196F3; border-radius: 4px; }

QHeaderView::section {
    background-color: #F5F5F5; color: #212121; padding: 8px; border: none;
    border-bottom: 1px solid #E0E0E0; font-weight: 600;
}
QTableView { gridline-color: #EEEEEE; selection-background-color: #E3F2FD; selection-color: #212121; }
)CSS");
}
} // namespace

AppTheme AppTheme::lightTheme()
{
    AppTheme theme;
    theme.font = baseFont();

    QPalette p;
    const QColor ink = AppColors::onSurface();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, AppColors::page());
    p.setColor(QPalette::Text, ink);
    // Button and ButtonText match the sheet's plain QPushButton rule, for any painting that reads
    // the palette instead.
    p.setColor(QPalette::Button, AppColors::primary());
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, AppColors::primary());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, AppColors::tooltip());
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, AppColors::mutedText());
    p.setColor(QPalette::Link, AppColors::primary());
    // setColor without a group sets every colour group, so the Disabled overrides must follow
    // those calls or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xFF9E9E9E));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xFF9E9E9E));
    theme.palette = p;

    theme.styleSheet = sheet();
    return theme;
}

void AppTheme::apply(QApplication &app) const
{
    // Setting an application style resets the application palette to that style's defaults, so the
    // style has to come before setPalette or the theme's colours would be lost.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    // The sheet goes on last. Where a rule sets a property it wins over the palette, e.g. a
    // button's background-color over the palette's Button role.
    app.setStyleSheet(styleSheet);
}
