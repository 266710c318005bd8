#pragma once

#include <QLoggingCategory>

#include <cstring>

// Turns on the product's debug lines whatever QT_LOGGING_RULES says, so the
// log assertions see them (a filter outranks the environment's rules).
inline void enableProductDebugLogging()
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        if (std::strncmp(category->categoryName(), "velmo.", 6) == 0)
            category->setEnabled(QtDebugMsg, true);
    });
}
