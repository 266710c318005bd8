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

// The same for one category only (its full name), for a test that reads
// that category's debug lines.
inline void enableDebugLoggingOf(const char *categoryName)
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    static const char *wanted = nullptr;
    wanted = categoryName;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        if (std::strcmp(category->categoryName(), wanted) == 0)
            category->setEnabled(QtDebugMsg, true);
    });
}
