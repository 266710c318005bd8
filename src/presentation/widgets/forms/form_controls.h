#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// A field check: the field's text (none for a drop-down without a choice)
// to a message; none means accepted.
using Validator = std::function<std::optional<QString>(const std::optional<QString> &value)>;

// The text of one form field, held apart from the widgets that show it, so a
// screen's state can read and write its fields and every editor bound to it
// follows.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }
    bool isEmpty() const { return m_text.isEmpty(); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

// A form field that can check itself and show its message under it.
class ValidatingField : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Runs the field's checks, shows the message (or clears it) and returns it.
    virtual std::optional<QString> validate() = 0;
    // The message shown under the field now, if any.
    virtual std::optional<QString> shownError() const = 0;
};

// The handle of one form: runs the checks of every field inside the form's
// widget at once. Fields the user cannot see (a hidden branch) are skipped.
class FormKey {
public:
    void attach(QWidget *form) { m_form = form; }
    QWidget *form() const { return m_form; }

    // True when every visible field accepts its value; each field shows its message.
    bool validate() const;
    QList<ValidatingField *> fields() const;

private:
    QPointer<QWidget> m_form;
};

// Text keys to text values in the order they were first inserted. Keys are
// compared exactly; writing an existing key keeps its place.
class OrderedTextMap {
public:
    using Entry = std::pair<QString, QString>;

    OrderedTextMap() = default;
    OrderedTextMap(std::initializer_list<Entry> entries);

    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    QString value(const QString &key) const;
    void insert(const QString &key, const QString &value);
    bool remove(const QString &key);
    QStringList keys() const;
    int size() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    QList<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return m_entries.cend(); }

    bool operator==(const OrderedTextMap &) const = default;

private:
    qsizetype indexOf(const QString &key) const;

    QList<Entry> m_entries;
};
