#pragma once

#include <QLoggingCategory>
#include <QString>

#include <optional>

// One category per area. Nothing logged here may hold a token or a password.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcClaims)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcNotify)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// Whether the product writes its debug lines: a release build writes none
// unless asked for (a big list would write one per claim), a debug build
// writes them unless told not to. Applied with
// QLoggingCategory::setFilterRules, so QT_LOGGING_RULES, which Qt applies
// after them, still has the last word.
struct LogRules {
    enum class Build { debug, release };
    // The .env key: 1, true, yes or on asks for debug lines; 0, false, no or
    // off asks for none; blank or absent keeps the build's default.
    static inline const QString settingKey = QStringLiteral("VELMO_DEBUG_LOGS");

    struct Choice {
        QString rules;   // for QLoggingCategory::setFilterRules
        QString problem; // why the setting was not followed; empty when it was
    };

    static Build currentBuild();
    static Choice choose(Build build, const std::optional<QString> &setting);
};
