#pragma once

#include <QString>
#include <QStringList>

class AppScope;
class QWidget;
struct RouteSettings;

// The named routes of the application and the screens they build.
struct Routes {
    static inline const QString root = QStringLiteral("/");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString registration = QStringLiteral("/register");
    static inline const QString motorHome = QStringLiteral("/motor_home");
    static inline const QString motorClosedCases = QStringLiteral("/motor_closed_cases");
    static inline const QString tppHome = QStringLiteral("/tpp_home");
    static inline const QString tppClosedCases = QStringLiteral("/tpp_closed_cases");
    static inline const QString healthHome = QStringLiteral("/health_home");
    static inline const QString healthClosedCases = QStringLiteral("/health_closed_cases");
    static inline const QString healthClaimForm = QStringLiteral("/health_claim_form");
    static inline const QString healthCloseClaimDetail = QStringLiteral("/health_close_claim_detail");
    static inline const QString managerHome = QStringLiteral("/manager_home");
    static inline const QString investigatorHome = QStringLiteral("/investigator_home");
    static inline const QString team = QStringLiteral("/team");
    static inline const QString settings = QStringLiteral("/settings");

    // The names of the route table, in the order they are tested.
    static QStringList table();

    // The screen for a route request; unknown names (and a closed-claim
    // detail without its claim) build the sign-in screen.
    static QWidget *build(const RouteSettings &settings, AppScope &scope);

    // The five routes the home view can show after sign-in.
    static bool isHomeRoute(const QString &route);
    // The home screen of one of those routes; null for any other.
    static QWidget *buildHome(const QString &route, AppScope &scope);
};
