#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// The one shared levelled logger. Each entry is written as a framed block of
// lines so it stands out in the console. Never pass it a token or a password.
class Logger {
public:
    void info(const QString &message) const;
    void warning(const QString &message) const;
    void error(const QString &message, const QString &error = {}) const;
};

struct AppConstants {
    static const Logger &logger();
    static const QStringList &healthPartsOfCase();
    static const QStringList &motorPartsOfCase();
    static const QStringList &tppPartsOfCase();
    // The completion flag key of the claim record that belongs to a tab label
    // ("Court Visit Tab" -> "court_tab"); empty for an unknown label.
    static QString completionFlagOf(const QString &tabLabel);
    // The results a closed health or motor claim carries.
    static const QStringList &caseResults();
    // The eleven results of a closed TPP claim, as the close dialog offers them.
    static const QStringList &tppCaseResults();
};

// The nineteen insurers claims come from; intake forms append "Miscellaneous".
const QStringList &insuranceCompanies();
