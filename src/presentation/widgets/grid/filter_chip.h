#pragma once

#include <QStringList>
#include <QToolButton>

class QMenu;

// A filter menu of the claim screens: the label and a down arrow, the
// tooltip "Filter by " + label, highlighted while a value is chosen. Its
// menu lists "All" first, then the options.
class FilterChip : public QToolButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setOptions(const QStringList &options);
    QStringList entries() const;
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_highlighted; }
    // What a click on the menu's entry `index` does (0 is the first "All").
    void choose(int index);

Q_SIGNALS:
    // `index` 0 is the leading "All"; the options follow from 1.
    void chosen(int index);

private:
    QString m_label;
    QMenu *m_menu;
    bool m_highlighted = false;
};

// A chosen filter under the search row, with a button that removes it.
class ActiveFilterChip : public QToolButton {
    Q_OBJECT
public:
    explicit ActiveFilterChip(const QString &text, QWidget *parent = nullptr);
};
