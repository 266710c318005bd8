#pragma once

#include "presentation/navigation/route_names.h"

#include <QString>
#include <QStringList>

class AppScope;
class QWidget;
struct RouteSettings;

// The route table: the screens the named routes build.
struct Routes : RouteNames {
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
