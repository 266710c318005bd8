#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <optional>

class PdfViewerController;
class QVariantAnimation;

// The page handle over the right edge of a PDF of more than one page: a
// track with a thumb at the current page. A tap goes to the page under the
// pointer; a vertical drag shows "Page n / N" in a bubble and goes there
// when released, leaving the viewer still while dragging.
class PdfPageScrollHead : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 12;
    static constexpr int kThumbHeight = 60;

    explicit PdfPageScrollHead(PdfViewerController *controller, QWidget *parent = nullptr);
    ~PdfPageScrollHead() override;

    // Places the handle over the right edge of the viewer area `viewer`
    // (coordinates of the parent): 8 from the right, 60 from top and bottom.
    void placeOver(const QRect &viewer);

    // The page under y within a track of the given height (1..pageCount).
    static int pageAt(qreal y, qreal height, int pageCount);
    // Top of the thumb for `page` of `pageCount` on a track of the given height.
    static qreal thumbTopFor(int page, int pageCount, qreal height);

    bool isDragging() const { return m_isDragging; }
    bool isHovering() const { return m_isHovering; }
    std::optional<int> dragPage() const { return m_dragPage; }
    // The "Page n / N" bubble (hidden unless a drag shows it).
    QLabel *bubble() const { return m_bubble; }
    qreal thumbTop() const { return m_thumbTop; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onControllerChanged();
    void updateThumb(bool animate);
    void updateOpacity();
    void updateBubble();
    int currentPage() const;

    QPointer<PdfViewerController> m_controller;
    QPointer<QLabel> m_bubble;
    QVariantAnimation *m_thumbAnimation = nullptr;
    QVariantAnimation *m_opacityAnimation = nullptr;
    bool m_isDragging = false;
    bool m_isHovering = false;
    bool m_pressed = false;
    std::optional<int> m_dragPage;
    qreal m_pressY = 0;
    qreal m_thumbTop = 0;
    qreal m_opacity = 0.7;
};
