#pragma once

#include <QLineEdit>
#include <QString>

// The search input of the lists: a magnifier at the start, 40 px high.
struct SearchField {
    enum class Clear { none, button };
    static QLineEdit *make(const QString &hint, const QString &accessibleName, Clear clear = Clear::none);
};
