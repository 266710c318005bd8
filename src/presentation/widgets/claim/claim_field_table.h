#pragma once

#include "presentation/theme/app_theme.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// One shown field of a claim: its label, the text shown, the record's key
// and whether the user may edit it.
struct ClaimFieldCell {
    QString label;
    QString value;
    QString field;
    bool editable = true;
    bool operator==(const ClaimFieldCell &) const = default;
};

// A card's table of claim fields, three to a row, each row's cells sharing
// its width equally. An editable cell ends in a pencil ("Edit <label>"), a
// locked one in a grey lock ("Cannot edit <label>"). Built once per set of
// fields; a newer copy of the claim only changes the shown values.
class ClaimFieldTable : public QWidget {
    Q_OBJECT
public:
    using OnEdit = std::function<void(const ClaimFieldCell &cell)>;

    // How a line draws its fields.
    struct Look {
        bool labelBold = false;
        bool valueBold = true;
        // A thin divider between rows.
        bool rowDividers = false;
        // A short last row keeps the column widths (empty cells fill it).
        bool keepColumns = false;
        // The colour of a shown value; the theme's where none is given.
        std::function<std::optional<QColor>(const QString &value)> valueColor;

        // The motor and TPP cards: plain values under bold labels, rows
        // divided, columns kept, values coloured by `valueColor`.
        static Look dividedCard(std::function<std::optional<QColor>(const QString &value)> valueColor)
        {
            Look look;
            look.labelBold = true;
            look.valueBold = false;
            look.rowDividers = true;
            look.keepColumns = true;
            look.valueColor = std::move(valueColor);
            return look;
        }
    };

    explicit ClaimFieldTable(QList<ClaimFieldCell> cells, OnEdit onEdit, QWidget *parent = nullptr);
    ClaimFieldTable(QList<ClaimFieldCell> cells, OnEdit onEdit, Look look, QWidget *parent = nullptr);

    // The same fields with newer values (a different set rebuilds the table).
    void setCells(QList<ClaimFieldCell> cells);
    const QList<ClaimFieldCell> &cells() const { return m_cells; }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QLabel *valueLabel(int index) const { return m_values.value(index); }
    QToolButton *editButton(int index) const { return m_buttons.value(index); }
    QToolButton *editButtonFor(const QString &field) const;
    QString shownText(int index) const;

private:
    void rebuild();
    void refreshValues();
    TextStyle valueStyle(const ClaimFieldCell &cell) const;

    QList<ClaimFieldCell> m_cells;
    OnEdit m_onEdit;
    Look m_look;
    QList<QWidget *> m_rows;
    QList<QLabel *> m_values;
    QList<QToolButton *> m_buttons;
};
