/*
 * Receives frames from its own QVideoSink, keeps the latest one as an image and paints it
 * stretched over the widget on a black background. aspectRatio() reads the held frame, or the size
 * the sink reports before any frame arrives. A new frame emits aspectRatioChanged only when that
 * ratio actually moves.
 */
#include "video_frame_view.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

VideoFrameView::VideoFrameView(QWidget *parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    // paintEvent fills the whole rectangle with black first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Video"));
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameView::onFrame);
}

qreal VideoFrameView::aspectRatio() const
{
    // Example: a 1920 by 1080 frame gives about 1.778; a zero or negative side gives 1.
    const QSize size = m_frame.isNull() ? m_sink->videoSize() : m_frame.size();
    if (size.width() <= 0 || size.height() <= 0)
        return 1.0;
    return static_cast<qreal>(size.width()) / size.height();
}

void VideoFrameView::onFrame(const QVideoFrame &frame)
{
    const qreal before = aspectRatio();
    // An invalid frame clears the image, so the next paint shows plain black.
    m_frame = frame.isValid() ? frame.toImage() : QImage();
    if (!qFuzzyCompare(before, aspectRatio()))
        Q_EMIT aspectRatioChanged();
    update();
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched to the full rectangle, so the widget's size must match the picture's
    // proportions.
    p.drawImage(rect(), m_frame);
}
