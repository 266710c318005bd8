#include "presentation/theme/container_style.h"

#include "presentation/theme/card_shadow.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Renders the card on a white page and returns the image.
QImage render(ContainerStyle &card, const QSize &size)
{
    card.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int grey(const QImage &image, QPointF at) { return qGray(image.pixel(at.toPoint())); }

// The largest difference in any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qAlpha(pa[x]) - qAlpha(pb[x])), std::abs(qRed(pa[x]) - qRed(pb[x])),
                             std::abs(qGreen(pa[x]) - qGreen(pb[x])), std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
        }
    }
    return most;
}

ContainerStyle::Options shadowOptions(qreal blur, qreal spread, qreal radius = 8, QPointF offset = {})
{
    ContainerStyle::Options o;
    o.blurRadius = blur;
    o.spreadRadius = spread;
    o.borderRadius = radius;
    o.shadowOffset = offset;
    return o;
}

// The shadow as a painter draws it: every layer filled over the last, in
// black at the layer's share of the shadow's alpha, kept exact in a float
// image (an 8-bit fill rounds so faint a layer to 0 or 1).
QImage painted(const card_shadow::Geometry &g)
{
    const std::vector<qreal> grows = card_shadow::layerGrows(g);
    const qreal layerAlpha = ContainerStyle::shadowColor().alphaF() / static_cast<qreal>(grows.size());
    QImage clear(g.deviceSize, QImage::Format_RGBA32FPx4);
    clear.fill(QColor::fromRgbF(1, 1, 1, 1));
    for (const qreal grow : grows) {
        const QRectF r = g.box.adjusted(-grow, -grow, grow, grow);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        QImage cover(g.deviceSize, QImage::Format_Grayscale8);
        cover.fill(0);
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(g.dpr, g.dpr);
        p.fillPath(card_shadow::roundedBox(r, g.corners), Qt::white);
        p.end();
        for (int y = 0; y < cover.height(); ++y) {
            auto *line = reinterpret_cast<float *>(clear.scanLine(y));
            const uchar *covered = cover.constScanLine(y);
            for (int x = 0; x < cover.width(); ++x)
                line[4 * x] *= float(1 - layerAlpha * covered[x] / 255.0);
        }
    }
    QImage image(g.deviceSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const float *>(clear.constScanLine(y));
        auto *to = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            to[x] = quint32(qRound((1 - from[4 * x]) * 255)) << 24;
    }
    image.setDevicePixelRatio(g.dpr);
    return image;
}

// The card's way: the small drawing painted stretched to the full size,
// onto a clear image at the geometry's pixel ratio.
QImage laidOut(const card_shadow::Geometry &g)
{
    const card_shadow::Pieces pieces = card_shadow::drawPieces(g);
    QImage image(g.deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(g.dpr);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    card_shadow::paintPieces(p, QPixmap::fromImage(pieces.small), pieces.keep, pieces.cut);
    p.end();
    return image;
}

// Where the stretched drawing starts to pay off along one direction.
enum class Edge { None, JustBelowWidth, JustAboveWidth, JustBelowHeight, JustAboveHeight };


} // namespace

Q_DECLARE_METATYPE(ContainerStyle::Options)
Q_DECLARE_METATYPE(Edge)

class TestContainerStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAreTheProductsCard()
    {
        ContainerStyle card(new QLabel(QStringLiteral("x")));
        const auto &o = card.options();
        QCOMPARE(o.color, QColor(Qt::white));
        QCOMPARE(o.borderRadius, 8.0);
        QCOMPARE(o.borderWidth, 0.5);
        QCOMPARE(o.blurRadius, 15.0);
        QCOMPARE(o.spreadRadius, 5.0);
        QCOMPARE(ContainerStyle::borderColor(), QColor::fromRgba(0xFFC3C3C3));
        QCOMPARE(ContainerStyle::shadowColor().alpha(), 13); // black at 5 %
        const auto c = card.corners();
        QCOMPARE(c.topLeft, 8.0);
        QCOMPARE(c.bottomRight, 8.0);
    }

    void drawsWhiteBoxWithBorderAndShadowOutside()
    {
        ContainerStyle card(new QLabel);
        const QImage image = render(card, QSize(200, 120));
        const QRectF box = card.boxRect();
        QVERIFY(box.width() < 200 && box.left() > 0); // room kept for the shadow
        QCOMPARE(grey(image, box.center()), 255);
        // The thin border line is visible on the straight edge.
        QVERIFY(grey(image, QPointF(box.center().x(), box.top())) < 250);
        // Just outside the box the shadow darkens the page; far out it does not.
        QVERIFY(grey(image, QPointF(box.center().x(), box.bottom() + 2)) < 255);
        QCOMPARE(grey(image, QPointF(1, 1)), 255);
    }

    void cornerShapeOverridesTheRadius()
    {
        ContainerStyle::Options o;
        o.borderRadius = 30;
        o.corners = ContainerStyle::Corners{0, 0, 20, 20};
        o.color = Qt::black;
        o.blurRadius = 0;
        o.spreadRadius = 0;
        o.borderWidth = 0;
        ContainerStyle card(new QLabel, o);
        const QImage image = render(card, QSize(100, 80));
        const QRectF box = card.boxRect();
        // Square upper corners are filled to the very corner ...
        QCOMPARE(grey(image, box.topLeft() + QPointF(0.5, 0.5)), 0);
        QCOMPARE(grey(image, box.topRight() + QPointF(-1.5, 0.5)), 0);
        // ... rounded lower ones leave the corner pixel uncovered.
        QCOMPARE(grey(image, box.bottomLeft() + QPointF(1, -1.5)), 255);
    }

    void noBlurAndNoBorderGiveAFlatBox()
    {
        ContainerStyle::Options o;
        o.color = QColor(Qt::blue);
        o.blurRadius = 0;
        o.spreadRadius = 0;
        o.borderWidth = 0;
        o.borderRadius = 0;
        ContainerStyle card(new QLabel, o);
        const QImage image = render(card, QSize(100, 60));
        QCOMPARE(card.boxRect(), QRectF(0, 0, 100, 60));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(50, 0)), QColor(Qt::blue));
    }

    void fixedWidthAndPaddingShapeTheLayout()
    {
        ContainerStyle::Options o;
        o.width = 300;
        o.padding = QMargins(20, 10, 20, 10);
        auto *child = new QLabel(QStringLiteral("content"));
        ContainerStyle card(child, o);
        card.adjustSize();
        QCOMPARE(qRound(card.boxRect().width()), 300);
        // The child sits inside the padding (and the half-pixel border).
        QVERIFY(child->geometry().left() >= qRound(card.boxRect().left()) + 20);
    }

    // The shadow is drawn once small and stretched along its straight edges;
    // the result must be the very picture of every layer drawn at full size.
    void stretchedShadowMatchesTheFullDrawing_data()
    {
        QTest::addColumn<ContainerStyle::Options>("options");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<bool>("stretches"); // at least one direction is stretched

        const ContainerStyle::Options card;
        QTest::newRow("default card") << card << QSize(600, 700) << 1.0 << Edge::None << true;
        QTest::newRow("default card, dpr 1.5") << card << QSize(600, 700) << 1.5 << Edge::None << true;
        QTest::newRow("default card, dpr 2") << card << QSize(600, 700) << 2.0 << Edge::None << true;
        QTest::newRow("odd size, dpr 1.5") << card << QSize(333, 211) << 1.5 << Edge::None << true;
        QTest::newRow("odd size, dpr 1.25") << card << QSize(401, 257) << 1.25 << Edge::None << true;
        QTest::newRow("big radius") << shadowOptions(15, 5, 60) << QSize(420, 300) << 1.0 << Edge::None << true;
        QTest::newRow("big radius, dpr 1.5") << shadowOptions(15, 5, 60) << QSize(420, 300) << 1.5 << Edge::None
                                             << true;
        ContainerStyle::Options lower = card;
        lower.corners = ContainerStyle::Corners{0, 0, 20, 20};
        QTest::newRow("square top, round bottom") << lower << QSize(300, 200) << 1.0 << Edge::None << true;
        QTest::newRow("square top, round bottom, dpr 2") << lower << QSize(300, 200) << 2.0 << Edge::None << true;
        ContainerStyle::Options oneCorner = card;
        oneCorner.corners = ContainerStyle::Corners{0, 40, 0, 0};
        QTest::newRow("one round corner") << oneCorner << QSize(300, 200) << 1.5 << Edge::None << true;
        QTest::newRow("shadow below") << shadowOptions(15, 5, 8, {0, 4}) << QSize(400, 300) << 1.0 << Edge::None
                                      << true;
        QTest::newRow("shadow right and up, dpr 1.5")
            << shadowOptions(15, 5, 8, {3, -2}) << QSize(400, 300) << 1.5 << Edge::None << true;
        QTest::newRow("shadow off by fractions, dpr 1.5")
            << shadowOptions(12, 3, 10, {2.5, 1.25}) << QSize(351, 240) << 1.5 << Edge::None << true;
        QTest::newRow("blur without spread") << shadowOptions(15, 0) << QSize(300, 200) << 1.0 << Edge::None << true;
        QTest::newRow("spread without blur") << shadowOptions(0, 5) << QSize(300, 200) << 1.0 << Edge::None << true;
        QTest::newRow("spread without blur, dpr 1.5")
            << shadowOptions(0, 5) << QSize(300, 200) << 1.5 << Edge::None << true;
        // Layers shrunk past the box itself must not upset the drawing.
        QTest::newRow("tiny card, wide blur") << shadowOptions(24, 0) << QSize(50, 40) << 1.0 << Edge::None << false;
        QTest::newRow("too small to stretch") << card << QSize(40, 30) << 2.0 << Edge::None << false;

        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            const QByteArray at = ", dpr " + QByteArray::number(dpr);
            QTest::newRow("just too narrow to stretch" + at)
                << card << QSize(0, 40) << dpr << Edge::JustBelowWidth << false;
            QTest::newRow("just wide enough to stretch" + at)
                << card << QSize(0, 40) << dpr << Edge::JustAboveWidth << true;
            QTest::newRow("just too short to stretch" + at)
                << lower << QSize(40, 0) << dpr << Edge::JustBelowHeight << false;
            QTest::newRow("just tall enough to stretch" + at)
                << lower << QSize(40, 0) << dpr << Edge::JustAboveHeight << true;
        }
    }

    void stretchedShadowMatchesTheFullDrawing()
    {
        QFETCH(ContainerStyle::Options, options);
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        QFETCH(Edge, edge);
        QFETCH(bool, stretches);

        ContainerStyle card(new QLabel, options);
        auto geometryAt = [&](const QSize &s) {
            card.resize(s);
            return card_shadow::of(card, dpr);
        };
        if (edge != Edge::None) {
            // Grow the card along that direction until the small drawing
            // starts to leave pixels out there.
            const bool across = edge == Edge::JustBelowWidth || edge == Edge::JustAboveWidth;
            const bool below = edge == Edge::JustBelowWidth || edge == Edge::JustBelowHeight;
            int length = 1;
            for (; length < 2000; ++length) {
                const QSize cut = card_shadow::cut(geometryAt(across ? QSize(length, size.height())
                                                                     : QSize(size.width(), length)));
                if ((across ? cut.width() : cut.height()) > 0)
                    break;
            }
            QVERIFY(length < 2000);
            const int chosen = below ? length - 1 : length;
            size = across ? QSize(chosen, size.height()) : QSize(size.width(), chosen);
        }

        const card_shadow::Geometry g = geometryAt(size);
        QCOMPARE(!card_shadow::cut(g).isNull(), stretches);
        const QImage full = card_shadow::drawFull(g);
        const QImage drawn = card_shadow::draw(g);
        // The computed layers are the ones a painter draws, up to rounding.
        QVERIFY(largestDifference(full, painted(g)) <= 2);
        QVERIFY(!full.isNull());
        QCOMPARE(drawn.size(), full.size());
        QCOMPARE(drawn.size(), size * dpr);
        QCOMPARE(drawn.devicePixelRatio(), dpr);
        QCOMPARE(drawn.format(), full.format());
        QCOMPARE(largestDifference(drawn, full), 0);
        // What the card paints from its small drawing is that same picture.
        const QImage paintedByCard = laidOut(g);
        QCOMPARE(paintedByCard.size(), full.size());
        QCOMPARE(largestDifference(paintedByCard, full), 0);
        // The picture is a real shadow, not two empty images that agree.
        const QRectF box = g.box;
        QVERIFY(qAlpha(full.pixel(((box.center() + QPointF(0, box.height() / 2 + 1)) * dpr).toPoint())) > 0);
    }

    void noShadowWithoutBlurOrSpread()
    {
        ContainerStyle card(new QLabel, shadowOptions(0, 0));
        card.resize(300, 200);
        const card_shadow::Geometry g = card_shadow::of(card, 1);
        QVERIFY(card_shadow::draw(g).isNull());
        QVERIFY(card_shadow::drawFull(g).isNull());
    }
};

QTEST_MAIN(TestContainerStyle)
#include "tst_container_style.moc"
