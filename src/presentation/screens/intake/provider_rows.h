#pragma once

#include "presentation/widgets/forms/form_controls.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class FormTextField;

// The texts of one kind of medical provider (hospital, pharmacy...) on an
// intake form. The health form has six kinds; motor and TPP only hospitals.
struct ProviderKind {
    QString sectionTitle;  // "Hospital Information"
    QString heading;       // "Add Hospital Details"
    QString nameLabel;
    QString addressLabel;
    QString locationLabel;
    QString addButton;     // "Add Hospital"
    QString listHeading;   // "Added Hospitals:"
    QString missingText;   // when name or address is empty
    bool operator==(const ProviderKind &) const = default;

    static ProviderKind hospital();
    // Hospital, other consultation, pharmacy, pathology, radiology, occupation.
    static const QList<ProviderKind> &healthKinds();
};

// One provider as added: the three inputs' texts as typed.
struct ProviderEntry {
    QString name;
    QString address;
    QString location;
    bool operator==(const ProviderEntry &) const = default;
};

// The inputs and the added rows of one provider kind.
class ProviderRows : public QObject {
    Q_OBJECT
public:
    explicit ProviderRows(ProviderKind kind, QObject *parent = nullptr);

    const ProviderKind &kind() const { return m_kind; }
    TextController nameController;
    TextController addressController;
    TextController locationController;

    const QList<ProviderEntry> &rows() const { return m_rows; }
    // The kind's message after an add without name or address; an add that
    // succeeds clears it, removing a row does not.
    const std::optional<QString> &error() const { return m_error; }

    // Appends the inputs as a row when name and address hold anything
    // (blanks count) and empties the inputs.
    void add();
    void remove(int index);

Q_SIGNALS:
    void changed();

private:
    ProviderKind m_kind;
    QList<ProviderEntry> m_rows;
    std::optional<QString> m_error;
};

// The content of a provider section: heading, error, the three inputs with
// the add button, then the added rows as cards with a delete icon.
class ProviderBlock : public QWidget {
    Q_OBJECT
public:
    explicit ProviderBlock(ProviderRows &rows, QWidget *parent = nullptr);

    QLabel *errorLabel() const { return m_error; }
    QPushButton *addButton() const { return m_add; }
    FormTextField *nameField() const { return m_name; }
    FormTextField *addressField() const { return m_address; }
    FormTextField *locationField() const { return m_location; }
    // The row cards shown now, in order.
    QList<QWidget *> cards() const;

    // The titled card of the form around a block.
    static QWidget *section(ProviderRows &rows);

private:
    void refresh();

    ProviderRows &m_rows;
    QLabel *m_error;
    FormTextField *m_name;
    FormTextField *m_address;
    FormTextField *m_location;
    QPushButton *m_add;
    QLabel *m_listHeading;
    QWidget *m_cards;
};
