#pragma once

class QLayout;
class QWidget;

// The keyboard's Tab order of widgets that join a page after it was put
// together. Qt puts a widget that joins a window at the end of the window's
// focus chain, after everything the window already holds (a screen's side
// bar among it): a page's lower part built in a later turn, or a list's rows
// drawn anew, would be reached last. These put it, with every widget of its
// run (those that take no focus or give it to another included), where it
// stands in its layout, so Tab follows the page's reading order and always
// comes back round.
struct TabChain {
    // Puts `widget`, which has just joined `layout` at `index`, right after
    // the widgets that precede it there (or, where none does, in the layouts
    // around it, else its parent widget).
    static void placeAt(QLayout *layout, int index, QWidget *widget);
    // The same for a widget that stands in its parent's layout.
    static void place(QWidget *widget);
    // Places every widget of `layout` in turn: rows drawn anew.
    static void placeAll(QLayout *layout);
    // Puts `widget`, which stands in no layout (a cell of a view), right
    // after the run of `before` (the cell before it, or the view). Only
    // `before`'s own run is walked, so a view that adds cell after cell
    // pays the same for its thousandth as for its first.
    static void placeAfter(QWidget *before, QWidget *widget);
};
