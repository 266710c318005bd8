#pragma once

#include <QFont>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QSize>
#include <QString>

// A label that remembers, per width, the height its text needs. A wrapped
// label lays its whole text out again for every width it is asked about,
// and each layout pass of a long page (a claim page's lower parts joining,
// a list loaded into a section) asks every label about the same few widths
// again. The answer is always the plain label's: anything it depends on
// changing forgets the remembered heights.
class CachedHeightLabel : public QLabel {
    Q_OBJECT
public:
    explicit CachedHeightLabel(const QString &text = {}, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

private:
    // What a height depends on.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        QSize minimum;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        Qt::TextInteractionFlags interaction;
        bool wordWrap = false;
        bool operator==(const HeightInputs &) const = default;
    };
    HeightInputs heightInputs() const;

    mutable HeightInputs m_heightsOf;
    mutable QList<QPair<int, int>> m_heights; // width, height
};
