/*
 * Defines the product's logging categories and decides which filter rules to use from the build
 * type and an optional setting. `LogRules::choose` only computes: it returns rules for
 * `setFilterRules` and a problem text, and leaves applying and reporting them to its caller.
 */
#include "core/utils/logging.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcApp, "velmo.app")
Q_LOGGING_CATEGORY(lcHttp, "velmo.http")
Q_LOGGING_CATEGORY(lcAuth, "velmo.auth")
Q_LOGGING_CATEGORY(lcClaims, "velmo.claims")
Q_LOGGING_CATEGORY(lcStorage, "velmo.storage")
Q_LOGGING_CATEGORY(lcNotify, "velmo.notify")
Q_LOGGING_CATEGORY(lcFiles, "velmo.files")
Q_LOGGING_CATEGORY(lcUi, "velmo.ui")

LogRules::Build LogRules::currentBuild()
{
#ifdef NDEBUG
    // Decided at compile time: a build with NDEBUG defined reports release.
    return Build::release;
#else
    return Build::debug;
#endif
}

LogRules::Choice LogRules::choose(Build build, const std::optional<QString> &setting)
{
    static const QStringList on = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on")};
    static const QStringList off = {QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off")};
    bool debugLines = build == Build::debug;
    QString problem;
    // Trimmed and lowercased before matching, so " Yes " asks for debug lines, and an absent
    // setting becomes empty and keeps the build default. Example: a release build given "maybe"
    // keeps debug lines off, returns `velmo.*.debug=false`, and names the trimmed value in the
    // problem.
    const QString value = setting.value_or(QString()).trimmed().toLower();
    if (on.contains(value))
        debugLines = true;
    else if (off.contains(value))
        debugLines = false;
    else if (!value.isEmpty())
        problem = QStringLiteral("%1 \"%2\" is not 1 or 0; debug lines stay %3")
                      .arg(settingKey, setting->trimmed(), debugLines ? QStringLiteral("on") : QStringLiteral("off"));
    // No rules leaves every category at the level it was declared with: debug
    // for the areas, info for the few that log a line per list element.
    return {debugLines ? QString() : QStringLiteral("velmo.*.debug=false"), problem};
}
