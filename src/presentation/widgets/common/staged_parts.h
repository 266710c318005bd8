#pragma once

class QBoxLayout;
class QWidget;

// The lower parts of a long page join their column in later turns of the
// event loop, one at a time, after the page's top has been drawn: opening a
// claim page shows its frame, title and first cards at once and never holds
// the window for the whole page. Each part keeps its place: a staged part
// reserves its slot in the column when it is added, so the order is that of
// the adds. A part is built (and asks for its data) when added; it is only
// polished, laid out and drawn in its turn, and cannot be clicked before.
//
// Off unless the application turns it on: a part then joins its column at
// once, exactly as `column->addWidget(part)`, so a page built anywhere else
// (the tests) is complete as soon as it is created.
struct StagedParts {
    static void setEnabled(bool on);
    static bool isEnabled();

    // Adds `part` at the end of `column` (whose widget is the page's), at
    // once or in its turn.
    static void add(QBoxLayout *column, QWidget *part);
    // The same at `index` of the column (negative: at the end).
    static void insert(QBoxLayout *column, int index, QWidget *part);
    // The index in `column` of the item that holds `part`, whether the part
    // has joined yet or still waits in its slot; -1 when it holds neither.
    static int indexOf(QBoxLayout *column, QWidget *part);
    // Whether no part waits for its turn.
    static bool isSettled();
};
