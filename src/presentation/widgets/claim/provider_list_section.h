#pragma once

#include "data/models/claim_rows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// What tells one provider list of a claim from another: its key, its texts,
// what an empty list shows and whether rows can be deleted.
struct ProviderListKind {
    QString listKey;
    QString title;
    // Per position 0 / 1 / 2: the cell label, the pencil's tooltip and the editor's label.
    QStringList cellLabels;
    QStringList editTooltips;
    QStringList editorLabels;
    // A display value equal to this opens its editor empty.
    QString editorEmptyMarker;
    // Empty: an empty list shows one placeholder row of "NA" without actions.
    QString emptyText;
    // Rows framed, each with a red delete button.
    bool deletable = false;
    QString deleteTooltip;

    static const ProviderListKind &pharmacy();
    static const ProviderListKind &pathology();
    static const ProviderListKind &radiology();
    static const ProviderListKind &occupation();
    static const ProviderListKind &otherConsultation();
    static const ProviderListKind &hospitals();
};

// The rows of one provider list (hospitals, pharmacies, labs, occupation,
// other consultations): name, address and location side by side, each with
// a pencil, and on deletable lists a delete button. Every action carries the
// row as drawn, so the writer can tell when the list has moved meanwhile.
class ProviderListSection : public QWidget {
    Q_OBJECT
public:
    using OnEdit = std::function<void(int row, int position, const QString &editorLabel, const QString &displayValue,
                                      const Json &rowAsDrawn)>;
    using OnDelete = std::function<void(int row, const Json &rowAsDrawn)>;

    static constexpr const char *kMissing = "NA";

    ProviderListSection(const ProviderListKind &kind, OnEdit onEdit, OnDelete onDelete = {},
                        QWidget *parent = nullptr);

    const ProviderListKind &kind() const { return m_kind; }
    void setRows(const ClaimRows &rows);
    const ClaimRows &rows() const { return m_rows; }
    // Delete buttons wait while a change of the claim is being sent.
    void setDeletingEnabled(bool enabled);

    // The text a cell shows: "NA" for a missing, null or empty value.
    static QString displayValue(const Json &row, int position);
    // The editor's first text for a display value.
    QString editorStart(const QString &displayValue) const;

    int shownRowCount() const { return static_cast<int>(m_rowWidgets.size()); }
    QLabel *valueLabel(int row, int position) const;
    QToolButton *editButton(int row, int position) const;
    QToolButton *deleteButton(int row) const;
    QLabel *emptyLabel() const { return m_empty; }

private:
    void rebuild();
    QWidget *buildRow(const QStringList &values, int rowIndex);

    ProviderListKind m_kind;
    OnEdit m_onEdit;
    OnDelete m_onDelete;
    ClaimRows m_rows;
    bool m_deletingEnabled = true;
    QLabel *m_empty;
    QList<QWidget *> m_rowWidgets;
    QList<QList<QLabel *>> m_values;
    QList<QList<QToolButton *>> m_editButtons;
    QList<QToolButton *> m_deleteButtons;
};
