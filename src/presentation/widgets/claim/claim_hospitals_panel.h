#pragma once

#include "data/models/claim_rows.h"
#include "presentation/widgets/claim/health_add_hospital_dialog_above.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

// What one write of the hospitals came to.
struct HospitalWriteResult {
    enum class Kind {
        accepted,
        refused,     // sent and refused, or failed on the way; `message` is the error text
        validation,  // refused with 422; `message` is the server's "detail"
        listChanged, // the row had moved or gone by the write's turn: nothing was sent
        noToken,     // nobody signed in: nothing was sent
        unknown,     // sent, outcome not known: the page read the claim again; `message` says so
    };
    Kind kind = Kind::refused;
    QString message;
    bool isAccepted() const { return kind == Kind::accepted; }
};

// What the two lines do differently around their hospital cards.
struct HospitalPanelRules {
    using AskAdd = std::function<QCoro::Task<std::optional<NewHospitalEntry>>(QWidget *context)>;
    using AskEdit = std::function<QCoro::Task<std::optional<NewHospitalEntry>>(QWidget *context, int index, Json row)>;
    AskAdd askAdd;
    AskEdit askEdit;

    static const HospitalPanelRules &motor();
    static const HospitalPanelRules &tpp();
};

// "Hospital Information" of an OD or TPP claim: one card per hospital row
// with every cell labelled by position, an edit button per card and the add
// button in the head line. The writes themselves are the page's (through
// its current copy of the claim); the panel runs the dialogs around them and
// tells the user how they went.
class ClaimHospitalsPanel : public QWidget {
    Q_OBJECT
public:
    struct Writers {
        // Appends the row to the claim.
        std::function<QCoro::Task<HospitalWriteResult>(Json row)> add;
        // Puts `edited` where `rowAsDrawn` was drawn at `index`.
        std::function<QCoro::Task<HospitalWriteResult>(int index, Json rowAsDrawn, Json edited)> edit;
        // The claim's reload after an accepted edit, as the line's rules say (it ends at once where it is only started).
        std::function<QCoro::Task<>()> reload;
    };

    static constexpr const char *kListChanged = "The list has changed; please try again.";

    explicit ClaimHospitalsPanel(HospitalPanelRules rules, QWidget *parent = nullptr);

    void setWriters(Writers writers) { m_writers = std::move(writers); }
    // "Add New Hospital", the add-circle button of the card's heading.
    static QToolButton *newAddButton();
    // The page's card already has the heading: its add button runs the add
    // flow and the panel's own head line goes.
    void adoptAddButton(QToolButton *button);
    void setRows(const ClaimRows &rows);
    const ClaimRows &rows() const { return m_rows; }

    // "Hospital Name", "Hospital Address", "Location", "Date", "Time",
    // "Status", then "Field " + position from 1.
    static QString labelFor(int position);
    // A cell as shown: "N/A" for null, an empty text stays empty.
    static QString valueText(const Json &row, int position);
    // [name, address, location, "dd/MM/yyyy", "HH:mm", "Active", "", ""].
    static Json newRow(const NewHospitalEntry &entry, const QDateTime &now);
    // The row with its first three cells replaced; a shorter row is padded with empty texts first.
    static Json editedRow(const Json &row, const NewHospitalEntry &entry);

    // The add and edit flows: dialog, write, message.
    QCoro::Task<> showAddHospitalDialog();
    QCoro::Task<> editHospital(int index, Json rowAsDrawn);

    QToolButton *addButton() const { return m_add; }
    QLabel *emptyLabel() const { return m_empty; }
    int cardCount() const { return static_cast<int>(m_cards.size()); }
    QWidget *card(int index) const { return m_cards.value(index); }
    QToolButton *editButton(int index) const;
    // The card's title and its lines as "label value".
    QStringList cardTexts(int index) const;

private:
    void rebuild();
    QWidget *buildCard(int index, const Json &row);
    void setBusy(bool busy);

    HospitalPanelRules m_rules;
    Writers m_writers;
    ClaimRows m_rows;
    int m_running = 0;
    QWidget *m_head;
    QToolButton *m_add;
    QLabel *m_empty;
    QVBoxLayout *m_list;
    QList<QWidget *> m_cards;
};
