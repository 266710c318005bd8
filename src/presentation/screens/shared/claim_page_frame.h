#pragma once

#include <QList>
#include <QString>

class QPushButton;
class QWidget;
class SharedLayout;

// The frame the open-claim pages share: their parts in one scrolling
// column inside the line's screen frame, and the places that other panels
// fill later.
struct ClaimPageFrame {
    static SharedLayout *build(const QList<QWidget *> &parts, const QString &title, bool isMotor, bool isHealth);
    // An empty place named `name` that takes one panel.
    static QWidget *place(const QString &name);
    // Puts `panel` into the place, replacing (and deleting) the one before.
    static void fill(QWidget *place, QWidget *panel);
    // An action of the OD and TPP pages' row: a document icon on orange, or
    // a close icon on red.
    static QPushButton *actionButton(const QString &text, bool closes);
    // The "Claim Details" header on teal above the page's cards.
    static QWidget *detailsBlock(QWidget *sections);
};
