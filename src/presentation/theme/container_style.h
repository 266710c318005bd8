#pragma once

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The white card with rounded corners, a thin grey border and one soft
// shadow that most screens group their content in. The widget reserves room
// around the box for the shadow (a widget cannot paint outside itself), so
// the outer space on each side is the larger of the margin and the shadow.
class ContainerStyle : public QWidget {
    Q_OBJECT
public:
    struct Corners {
        qreal topLeft = 0;
        qreal topRight = 0;
        qreal bottomRight = 0;
        qreal bottomLeft = 0;
        bool operator==(const Corners &) const = default;
    };

    struct Options {
        std::optional<int> width;
        QMargins padding;
        QMargins margin;
        QColor color = Qt::white;
        qreal borderRadius = 8;
        std::optional<Corners> corners;
        qreal blurRadius = 15;
        qreal spreadRadius = 5;
        qreal borderWidth = 0.5;
        QPointF shadowOffset;
    };

    static QColor borderColor() { return QColor::fromRgba(0xFFC3C3C3); }
    static QColor shadowColor() { return QColor(0, 0, 0, 13); } // black at 5 %

    // With Qt::WA_StaticContents set, a card that grows taller redraws only
    // its old bottom edge and what is new below it (long pages whose parts
    // join below the fold).
    ContainerStyle(QWidget *child, Options options, QWidget *parent = nullptr);
    explicit ContainerStyle(QWidget *child, QWidget *parent = nullptr);

    // A default card filling `owner` (which gets a bare column layout), built
    // inside it, and the column, without margins or spacing, of the card's
    // content widget: a tree attached to a parent is restyled whole, so a
    // section built from here down attaches nothing twice. The content joins
    // the card with setChild(column->parentWidget()) once it is filled.
    struct Column {
        ContainerStyle *card;
        QVBoxLayout *column;
    };
    static Column columnIn(QWidget *owner);

    QWidget *child() const { return m_child; }
    // The child of a card made before it, built inside the card.
    void setChild(QWidget *child);
    const Options &options() const { return m_options; }
    // The per-corner radii actually drawn.
    Corners corners() const;
    // The box (border included) inside the widget.
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QMargins outerSpace() const;
    QPainterPath boxPath(const QRectF &rect) const;
    void renderShadow();

    QWidget *m_child;
    Options m_options;
    // The shadow's small drawing and how it stretches to the card's size.
    QPixmap m_shadow;
    QPoint m_shadowKeep;
    QSize m_shadowCut;
};
