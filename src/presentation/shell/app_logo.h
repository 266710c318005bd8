#pragma once

#include <QImage>
#include <QLabel>

// The product logo from the compiled-in images, scaled to a height.
class AppLogo : public QLabel {
    Q_OBJECT
public:
    enum class Kind { withText, old };
    explicit AppLogo(Kind kind, int height, QWidget *parent = nullptr);
    // Scaled to a width instead (the sign-in page).
    static AppLogo *withWidth(Kind kind, int width, QWidget *parent = nullptr);
    // The bound withWidth() scales to.
    static QSize widthBound(int width) { return QSize(width, width * 10); }
    static QString resourcePath(Kind kind);

    // Starts decoding the image on a worker thread, so that the first screen
    // to show it does not wait for the decoder; with a bound, it is scaled
    // there too for a logo of that bound at a device pixel ratio of 1. Needs
    // the compiled-in images loaded, not the application object. Call on the
    // GUI thread.
    static void preload(Kind kind, const QSize &bound = {});
    // The decoded image at full size, decoded once per process (a null image
    // when the resource cannot be read). Call on the GUI thread.
    static QImage source(Kind kind);

private:
    AppLogo(Kind kind, QWidget *parent);
    void showScaled(Kind kind, const QSize &bound);
};
