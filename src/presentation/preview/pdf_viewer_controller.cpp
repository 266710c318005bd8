/*
 * Wraps a viewer made by the PreviewViews factory: open creates and loads it once and merges its
 * own changes and the scroll bar's into one changed signal, and from then on queries answer only
 * while the viewer is ready. Zoom goes through animateZoom, which drives applyZoom from a variant
 * animation while m_zoomGoal remembers where it is headed; page jumps animate the vertical scroll
 * bar the same way. Clock gives each duration, and a zero duration makes both act at once.
 */
#include "presentation/preview/pdf_viewer_controller.h"

#include "platform/clock.h"
#include "presentation/preview/preview_views.h"

#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr auto kAnimation = 200ms;
constexpr qreal kStepTolerance = 0.001;
} // namespace

PdfViewerController::PdfViewerController(QObject *parent)
    : QObject(parent)
    , m_zoomAnimation(new QVariantAnimation(this))
    , m_scrollAnimation(new QVariantAnimation(this))
{
    m_zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyZoom(value.toReal()); });
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_view)
            m_view->verticalScrollBar()->setValue(value.toInt());
    });
}

PdfViewerController::~PdfViewerController() = default;

// Zoom in and out move along this ascending list; a zoom between two steps goes to the next one up
// or down.
const QList<qreal> &PdfViewerController::zoomSteps()
{
    static const QList<qreal> steps{0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25,
                                    1.5,  1.75, 2.0, 2.5,  3.0,  4.0, 5.0};
    return steps;
}

bool PdfViewerController::open(const PreviewViews::DocumentSource &source, const QString &accessibleName,
                               QString *error)
{
    // A second call keeps the first viewer and reports success.
    if (m_pdf)
        return true;
    PreviewViews::Factory *factory = PreviewViews::factory(error);
    if (!factory)
        return false;
    m_pdf = factory->createPdfView(source, accessibleName, this);
    m_view = m_pdf->widget();
    const auto emitChanged = [this] { Q_EMIT changed(); };
    m_pdf->setChangedCallback(emitChanged);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, emitChanged);
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, emitChanged);
    // Once the viewer widget is gone, both animations stop and listeners are told.
    connect(m_view, &QObject::destroyed, this, [this] {
        m_zoomAnimation->stop();
        m_scrollAnimation->stop();
        Q_EMIT changed();
    });
    m_zoomGoal = m_pdf->zoomFactor();
    Q_EMIT changed();
    m_pdf->load();
    return true;
}

bool PdfViewerController::isReady() const { return m_pdf && m_view && m_pdf->isReady(); }

int PdfViewerController::pageCount() const { return isReady() ? m_pdf->pageCount() : 0; }

std::optional<int> PdfViewerController::currentPage() const
{
    if (!isReady())
        return std::nullopt;
    const int page = m_pdf->currentPageIndex();
    // A negative index from the viewer means no current page.
    if (page < 0)
        return std::nullopt;
    return page + 1;
}

void PdfViewerController::setZoomNow(qreal factor)
{
    if (m_pdf && m_view)
        m_pdf->setZoomFactor(factor);
}

void PdfViewerController::goToPage(int page)
{
    if (!isReady())
        return;
    // Pages are 1-based here and clamped: page 0 goes to 1, page 9 of 4 goes to 4.
    page = std::clamp(page, 1, pageCount());
    QScrollBar *bar = m_view->verticalScrollBar();
    m_scrollAnimation->stop();
    // The viewer knows where its pages lie: let it jump, note where it went,
    // then travel there from the old place.
    const int from = bar->value();
    m_pdf->jumpToPageIndex(page - 1);
    const int to = bar->value();
    const int duration = Clock::intervalMs(kAnimation);
    if (from == to || duration <= 0)
        return;
    // Moved back so the animation starts where the reader was; with no interval or no movement the
    // jump simply stays.
    bar->setValue(from);
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->setStartValue(from);
    m_scrollAnimation->setEndValue(to);
    m_scrollAnimation->start();
}

qreal PdfViewerController::zoomTarget() const
{
    // While animating, the factor on screen is midway, so stepping uses the goal: two quick zoomIn
    // calls from 1.0 reach 1.1 and then 1.25 rather than 1.1 twice.
    if (m_zoomAnimation->state() == QAbstractAnimation::Running)
        return m_zoomGoal;
    return isViewAlive() ? m_pdf->zoomFactor() : 1.0;
}

void PdfViewerController::zoomIn()
{
    if (!isReady())
        return;
    const qreal current = zoomTarget();
    for (qreal step : zoomSteps()) {
        // The tolerance skips a step equal to the current zoom: at 0.33 the next step up is 0.5,
        // and from 5.0 up nothing happens.
        if (step > current + kStepTolerance) {
            animateZoom(step, centreOfView());
            return;
        }
    }
}

void PdfViewerController::zoomOut()
{
    if (!isReady())
        return;
    const qreal current = zoomTarget();
    const QList<qreal> &steps = zoomSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (*it < current - kStepTolerance) {
            animateZoom(*it, centreOfView());
            return;
        }
    }
}

void PdfViewerController::setZoom(qreal factor, QPointF viewportPoint)
{
    if (!isReady() || factor <= 0)
        return;
    animateZoom(factor, viewportPoint);
}

QPointF PdfViewerController::centreOfView() const
{
    if (!m_view)
        return {};
    return QPointF(m_view->viewport()->width() / 2.0, m_view->viewport()->height() / 2.0);
}

qreal PdfViewerController::currentZoom() const { return isViewAlive() ? m_pdf->zoomFactor() : 1.0; }

void PdfViewerController::animateZoom(qreal target, QPointF viewportPoint)
{
    m_zoomAnimation->stop();
    m_zoomGoal = target;
    m_zoomAnchor = viewportPoint;
    // The animation starts from the factor on screen, so a call during an earlier animation
    // continues from where that one stopped.
    const qreal from = m_pdf->zoomFactor();
    const int duration = Clock::intervalMs(kAnimation);
    // With no interval, or a change under 0.001, the target is applied at once.
    if (duration <= 0 || std::abs(from - target) < kStepTolerance) {
        applyZoom(target);
        return;
    }
    m_zoomAnimation->setDuration(duration);
    m_zoomAnimation->setStartValue(from);
    m_zoomAnimation->setEndValue(target);
    m_zoomAnimation->start();
}

void PdfViewerController::applyZoom(qreal factor)
{
    if (!isViewAlive())
        return;
    const qreal before = m_pdf->zoomFactor();
    // Only an equal factor is skipped: the animation's last step may fall a
    // hair short of its end, and the end must still land exactly.
    if (before <= 0 || qFuzzyCompare(before, factor))
        return;
    QScrollBar *horizontal = m_view->horizontalScrollBar();
    QScrollBar *vertical = m_view->verticalScrollBar();
    // The document point under the anchor stays under it.
    const qreal x = horizontal->value() + m_zoomAnchor.x();
    const qreal y = vertical->value() + m_zoomAnchor.y();
    m_pdf->setZoomFactor(factor);
    // Example: anchor at y 200, scroll 300, zoom 1.0 to 2.0: the document point at 500 moves to
    // 1000, so the bar goes to 800 and the point stays under the anchor.
    const qreal scale = factor / before;
    horizontal->setValue(qRound(x * scale - m_zoomAnchor.x()));
    vertical->setValue(qRound(y * scale - m_zoomAnchor.y()));
}
