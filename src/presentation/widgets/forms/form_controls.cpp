/*
 * Keeps form text outside the widgets and runs form-wide checks. TextController holds one string
 * and emits textChanged only when the text really changes. FormKey finds every visible
 * ValidatingField under its attached form widget and validates them all together. OrderedTextMap
 * is a list of key/value pairs searched from the front, so lookups cost one pass over the list.
 */
#include "presentation/widgets/forms/form_controls.h"

TextController::TextController(QObject *parent)
    : QObject(parent)
{
}

void TextController::setText(const QString &text)
{
    // Equal text emits nothing, so an editor that writes back the text it just received does not
    // start a signal loop.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

QList<ValidatingField *> FormKey::fields() const
{
    QList<ValidatingField *> list;
    // With no form attached, or the form widget deleted (the QPointer reads null), the list is
    // empty and validate() returns true.
    if (!m_form)
        return list;
    for (ValidatingField *field : m_form->findChildren<ValidatingField *>()) {
        // isVisibleTo checks visibility relative to the form only, so a field inside a hidden
        // child container is skipped even while the form itself is off screen.
        if (field->isVisibleTo(m_form))
            list.append(field);
    }
    return list;
}

bool FormKey::validate() const
{
    bool valid = true;
    // Every field runs, so all messages show at once.
    for (ValidatingField *field : fields()) {
        if (field->validate())
            valid = false;
    }
    return valid;
}

OrderedTextMap::OrderedTextMap(std::initializer_list<Entry> entries)
{
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

qsizetype OrderedTextMap::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == key)
            return i;
    }
    // -1 marks a missing key; value(), insert() and remove() all test for it.
    return -1;
}

QString OrderedTextMap::value(const QString &key) const
{
    const qsizetype index = indexOf(key);
    return index < 0 ? QString() : m_entries.at(index).second;
}

void OrderedTextMap::insert(const QString &key, const QString &value)
{
    const qsizetype index = indexOf(key);
    if (index < 0)
        m_entries.append({key, value});
    else
        m_entries[index].second = value;
}

bool OrderedTextMap::remove(const QString &key)
{
    const qsizetype index = indexOf(key);
    if (index < 0)
        return false;
    m_entries.removeAt(index);
    return true;
}

QStringList OrderedTextMap::keys() const
{
    QStringList list;
    list.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        list.append(entry.first);
    return list;
}
