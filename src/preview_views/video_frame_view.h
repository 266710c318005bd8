#pragma once

#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

// Draws the current picture of a media player scaled into its rectangle. It
// is an ordinary widget (no native window), so it stacks, clips and moves
// with the preview window like any other control.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    // Width over height of the picture; 1 while its size is unknown.
    qreal aspectRatio() const;
    bool hasFrame() const { return !m_frame.isNull(); }

Q_SIGNALS:
    void aspectRatioChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFrame(const QVideoFrame &frame);

    QVideoSink *m_sink = nullptr;
    QImage m_frame;
};
