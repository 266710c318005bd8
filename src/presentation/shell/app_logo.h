#pragma once

#include <QLabel>

// The product logo from the compiled-in images, scaled to a height.
class AppLogo : public QLabel {
    Q_OBJECT
public:
    enum class Kind { withText, old };
    explicit AppLogo(Kind kind, int height, QWidget *parent = nullptr);
    // Scaled to a width instead (the sign-in page).
    static AppLogo *withWidth(Kind kind, int width, QWidget *parent = nullptr);
    static QString resourcePath(Kind kind);
};
