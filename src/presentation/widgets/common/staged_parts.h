#pragma once

#include <functional>

class QBoxLayout;
class QWidget;

// The lower parts of a long page join their column in later turns of the
// event loop, one at a time, after the page's top has been drawn: opening a
// claim page shows its frame, title and first cards at once and never holds
// the window for the whole page. Each part keeps its place: a staged part
// reserves its slot in the column when it is added, so the order is that of
// the adds. A part given whole is built (and asks for its data) when added;
// it is only polished, laid out and drawn in its turn, and cannot be clicked
// before. A part given as its maker is built in its turn, too: the click that
// opens a page then builds only its top. A part that joins takes its place in
// the keyboard's Tab order where it stands in the page, not after the rest of
// the window.
//
// Off unless turned on (the application does, and so do the widget tests):
// off, a part joins its column at once, exactly as `column->addWidget(part)`.
struct StagedParts {
    static void setEnabled(bool on);
    static bool isEnabled();

    // Adds `part` at the end of `column` (whose widget is the page's), at
    // once or in its turn.
    static void add(QBoxLayout *column, QWidget *part);
    // The same at `index` of the column (negative: at the end).
    static void insert(QBoxLayout *column, int index, QWidget *part);
    // Adds at the end of `column` the part `make` builds, built at once or
    // in its turn; never built when the column's widget goes first. The
    // maker runs on the column's widget's thread and must return a part.
    using Maker = std::function<QWidget *()>;
    static void add(QBoxLayout *column, Maker make);
    // The same with a maker that makes the part inside `column`'s widget: a
    // tree attached to a parent is restyled whole, so a part built in its
    // final parent is not restyled again when it joins.
    using MakerInside = std::function<QWidget *(QWidget *column)>;
    static void addInside(QBoxLayout *column, MakerInside make);
    // The index in `column` of the item that holds `part`, whether the part
    // has joined yet or still waits in its slot; -1 when it holds neither.
    static int indexOf(QBoxLayout *column, QWidget *part);
    // Whether no part waits for its turn.
    static bool isSettled();
    // Whether no part of a page on screen waits for its turn; the parts of a
    // page that is not shown (covered by another screen) wait until it is.
    static bool isSettledOnScreen();
};
