#include "presentation/theme/container_style.h"

#include <QImage>
#include <QLabel>
#include <QTest>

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

} // namespace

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
};

QTEST_MAIN(TestContainerStyle)
#include "tst_container_style.moc"
