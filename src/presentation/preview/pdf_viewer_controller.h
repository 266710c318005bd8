#pragma once

#include "presentation/preview/preview_views.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QVariantAnimation;

// What a preview window and its page handle need of one PDF viewer:
// readiness, pages, animated page changes and zoom steps. Pages are counted
// from 1 here (the viewer's navigator counts from 0).
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    explicit PdfViewerController(QObject *parent = nullptr);
    ~PdfViewerController() override;

    // Builds the viewer for the document and starts reading it (once);
    // false, with `error` set, when the PDF views cannot be loaded.
    bool open(const PreviewViews::DocumentSource &source, const QString &accessibleName, QString *error);
    // The viewer widget; null before open() and after the viewer went.
    QAbstractScrollArea *view() const { return m_view; }
    // Sets the zoom at once, without animation or anchor.
    void setZoomNow(qreal factor);

    // The viewer exists and its document is open.
    bool isReady() const;
    int pageCount() const;
    // None until the viewer knows its page.
    std::optional<int> currentPage() const;

    // Scrolls to the top of `page` (1-based, limited to the document) in 200 ms.
    void goToPage(int page);
    // The next (previous) step of zoomSteps() above (below) the current zoom, in 200 ms.
    void zoomIn();
    void zoomOut();
    // Zooms to `factor` keeping the document point under `viewportPoint` in place, in 200 ms.
    void setZoom(qreal factor, QPointF viewportPoint);
    QPointF centreOfView() const;
    qreal currentZoom() const;

    static const QList<qreal> &zoomSteps();

Q_SIGNALS:
    // The view changed: opened, scrolled, zoomed or went.
    void changed();

private:
    void animateZoom(qreal target, QPointF viewportPoint);
    void applyZoom(qreal factor);
    qreal zoomTarget() const;
    bool isViewAlive() const { return m_pdf && m_view; }

    QPointer<PreviewViews::PdfView> m_pdf;
    QPointer<QAbstractScrollArea> m_view;
    QVariantAnimation *m_zoomAnimation = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    qreal m_zoomGoal = 1.0;
    QPointF m_zoomAnchor;
};
