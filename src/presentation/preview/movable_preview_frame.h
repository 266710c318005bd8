#pragma once

#include "presentation/widgets/common/painted_icon.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The frame every floating preview window shares: a rounded white card with
// a teal title bar (drag handle, the file name, minimise, maximise, close)
// over a content area. The whole window drags, without bounds; minimising
// leaves the title bar at a height of 60, maximising takes the size of the
// window it floats in. The subclasses fill the content area and redraw it
// when the frame changes.
class MovablePreviewFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 50;
    static constexpr int kMinimizedHeight = 60;
    static constexpr int kContentMargin = 16;
    static constexpr qreal kDefaultWidth = 800;
    static constexpr qreal kDefaultHeight = 600;

    MovablePreviewFrame(QString title, std::function<void()> onClose, QWidget *parent = nullptr);
    ~MovablePreviewFrame() override;

    const QString &title() const { return m_titleText; }
    QPoint position() const { return m_position; }
    qreal windowWidth() const { return m_width; }
    qreal windowHeight() const { return m_height; }
    bool isMinimized() const { return m_isMinimized; }
    bool isMaximized() const { return m_isMaximized; }

    void toggleMinimize();
    void toggleMaximize();
    // Runs onClose (whoever opened the window then removes it).
    void closeWindow();

    // Every frame alive now, oldest first (a session end closes them all).
    static QList<MovablePreviewFrame *> openFrames();

    // A flat icon button named by its tooltip; the icon fades when disabled.
    static QToolButton *iconButton(Glyph glyph, const QColor &color, int iconSize, const QString &tip);
    static void setButtonGlyph(QToolButton *button, Glyph glyph, const QColor &color, const QString &tip);

    // Zoom out, the zoom label, zoom in and "Reset", added to `row` in this order.
    struct ZoomControls {
        QToolButton *zoomOut;
        QLabel *label;
        QToolButton *zoomIn;
        QPushButton *reset;
    };
    static ZoomControls addZoomControls(QHBoxLayout *row);

protected:
    // Shows the frame's state; subclasses redraw their content after it.
    virtual void redraw();
    // Places the window and sets the title-bar buttons from the state.
    void applyFrame();

    QWidget *contentHost() const { return m_contentHost; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }
    QWidget *titleBar() const { return m_titleBar; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Esc closes the window: it is in front of every dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTitleBar();
    void updateTitle();
    QPoint pointerInHost(const QPointF &local) const;

    const QString m_titleText;
    const std::function<void()> m_onClose;

    QPoint m_position{100, 100};
    QPoint m_dragOffset{0, 0};
    bool m_dragging = false;
    bool m_isMinimized = false;
    bool m_isMaximized = false;
    qreal m_width = kDefaultWidth;
    qreal m_height = kDefaultHeight;

    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_minimizeButton = nullptr;
    QToolButton *m_maximizeButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_contentHost = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
};
