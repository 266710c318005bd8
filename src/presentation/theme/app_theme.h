#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// One text style of the theme: size in logical pixels, weight and colour.
struct TextStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    QColor color = QColor(0xFF212121);
    bool italic = false;

    QFont font(const QFont &base = QFont()) const;
    // Sets font and text colour of a widget (label, button, field).
    void applyTo(QWidget *widget) const;
    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(int px) const;
    TextStyle withWeight(QFont::Weight w) const;
    TextStyle withItalic(bool on = true) const;
};

enum class TextRole {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

// Colours of the product in one place. Values are ARGB.
struct AppColors {
    static QColor primary() { return QColor::fromRgba(0xFF2196F3); }
    static QColor primaryDark() { return QColor::fromRgba(0xFF1976D2); }
    static QColor onPrimary() { return Qt::white; }
    static QColor secondary() { return QColor::fromRgba(0xFFFF9800); }
    static QColor error() { return QColor::fromRgba(0xFFF44336); }
    static QColor success() { return QColor::fromRgba(0xFF4CAF50); }
    static QColor warning() { return QColor::fromRgba(0xFFFF9800); }
    static QColor info() { return QColor::fromRgba(0xFF2196F3); }
    static QColor surface() { return Qt::white; }
    static QColor onSurface() { return QColor::fromRgba(0xFF212121); }
    static QColor page() { return QColor::fromRgba(0xFFF5F5F5); }
    static QColor outline() { return QColor::fromRgba(0xFF9E9E9E); }
    static QColor divider() { return QColor::fromRgba(0xFFE0E0E0); }
    static QColor mutedText() { return QColor::fromRgba(0xFF757575); }
    // Accents: the teal rail and section headers, the orange primary actions.
    static QColor accentTeal() { return QColor::fromRgba(0xFF2EC4B6); }
    static QColor accentOrange() { return QColor::fromRgba(0xFFF27900); }
    static QColor loginOrange() { return QColor::fromRgba(0xFFED7600); }
    static QColor appBar() { return QColor::fromRgba(0xFFB6E4E1); }
    static QColor paleTeal() { return QColor::fromRgba(0xFFE6F7F5); }
    static QColor cardBorder() { return QColor::fromRgba(0xFFC3C3C3); }
    static QColor snackBar() { return QColor::fromRgba(0xFF212121); }
    static QColor tooltip() { return QColor::fromRgba(0xFF424242); }
    static QColor chip() { return QColor::fromRgba(0xFFF5F5F5); }
    // The light-grey box of filled text fields.
    static QColor fieldFill() { return QColor::fromRgba(0xFFEFEFEF); }
};

// The one theme of the application: palette, font, text styles and the
// style sheet that gives buttons, fields, tabs and scroll bars their look.
// Buttons pick a look with the dynamic property "variant": unset (raised,
// blue), "text", "outlined", "accent" (orange), "login" (login orange),
// "danger" (red). Fields show the error look with the property "error" true.
class AppTheme {
public:
    static AppTheme lightTheme();

    QPalette palette;
    QFont font;
    QString styleSheet;

    void apply(QApplication &app) const;

    static TextStyle textStyle(TextRole role);
    static QFont baseFont();
    // `wanted` narrowed to the families in `installed`, order kept; all of
    // `wanted` when none is installed.
    static QStringList installedFamilies(const QStringList &wanted, const QStringList &installed);
    // Re-polishes a widget after a style property changed.
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
};
