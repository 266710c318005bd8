/*
 * Holds the path-like names that screens pass to the navigator's named pushes. Each is a static
 * inline QString, so all translation units share one instance without a separate definition.
 */
#pragma once

#include <QString>

// The names of the application's routes. Screens navigate by these; the
// table that builds a screen for each name lives at the top (app/routes.h).
struct RouteNames {
    static inline const QString root = QStringLiteral("/");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString registration = QStringLiteral("/register");
    // Each role has a home and a closed-cases name. A new route needs a name here and a builder
    // entry; when the builder gives no screen, the navigator shows a label with the name instead.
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

};
