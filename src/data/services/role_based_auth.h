#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// What the signed-in user may do, by the role AuthService holds. Nobody
// signed in may do nothing. The backend checks again.
struct RoleBasedAuth {
    static QCoro::Task<bool> canPerformAction(QString action);
    static QCoro::Task<bool> canCloseClaims();
    static QCoro::Task<bool> canCreateHealthClaims();
    static QCoro::Task<bool> canCreateMotorClaims();
};
