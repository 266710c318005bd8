#pragma once

#include "presentation/widgets/forms/form_controls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The actions of a triggers table; an empty one hides its control.
struct TriggersTableCallbacks {
    std::function<void(const QString &name, const QString &comment)> onEdit{};
    // Runs after the user confirmed the deletion.
    std::function<void(const QString &name)> onDelete{};
    std::function<void()> onAdd{};
    std::function<void()> onRefresh{};
};

// The triggers card of the detail screens: name and comment per trigger,
// with optional refresh, add, edit and delete controls. It keeps nothing of
// its own and sends nothing: the caller hands in the triggers and the
// actions; an action left empty hides its control (no actions at all gives
// a read-only table, as while a change is being saved).
class TriggersTable : public QWidget {
    Q_OBJECT
public:
    using Callbacks = TriggersTableCallbacks;

    explicit TriggersTable(OrderedTextMap triggers = {}, Callbacks callbacks = {}, QWidget *parent = nullptr);

    // Shows these triggers with these controls (the caller's redraw).
    void setTriggers(OrderedTextMap triggers, Callbacks callbacks);
    const OrderedTextMap &triggers() const { return m_triggers; }

    // The deletion question for one trigger; "Delete" closes it and then
    // runs `onDelete` with the name.
    QCoro::Task<> confirmDelete(QString name, std::function<void(const QString &)> onDelete);
    static QString deleteQuestion(const QString &name);

    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *addButton() const { return m_add; }
    QFrame *emptyBox() const { return m_emptyBox; }
    QPushButton *emptyAddButton() const { return m_emptyAdd; }
    // The column titles shown now ("Name", "Comment" and maybe "Actions").
    QStringList headings() const;
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QWidget *row(int index) const { return m_rows.value(index); }
    QLabel *nameCell(int index) const;
    QLabel *commentCell(int index) const;
    QToolButton *editButton(int index) const;
    QToolButton *deleteButton(int index) const;
    int dividerCount() const;

private:
    void rebuild();

    OrderedTextMap m_triggers;
    Callbacks m_callbacks;
    QToolButton *m_refresh;
    QToolButton *m_add;
    QFrame *m_emptyBox;
    QPushButton *m_emptyAdd;
    QWidget *m_table;
    QVBoxLayout *m_tableLayout;
    QList<QWidget *> m_rows;
};
