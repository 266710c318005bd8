#pragma once

#include "data/models/auth.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "platform/http_sender.h"
#include "platform/preferences.h"
#include "support/fake_backend.h"
#include "support/fault_server.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The set-up the service, cubit and widget tests share. Header-only: the
// tests that include it link the data layer, the support library does not.
namespace test_session {

// Test-mode folders and a preferences store in `dir`; call it first in
// initTestCase, before anything builds settings.
inline void useTestPreferences(const QTemporaryDir &dir)
{
    QStandardPaths::setTestModeEnabled(true);
    Preferences::setInstance(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
}

// The backend base URL taken from a configuration that names `backend`.
inline void pointAt(const QString &baseUrl)
{
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + baseUrl));
    AuthService::resetBaseUrl();
}
inline void pointAt(const FakeBackend &backend) { pointAt(backend.baseUrl()); }
inline void pointAt(const FaultServer &server) { pointAt(server.baseUrl()); }

// A signed-in user with a name and a role.
inline Auth user(const QString &username, const QString &role)
{
    Auth user;
    user.username = username;
    user.role = role;
    return user;
}

// A claim page's world: a fake backend that knows no investigators, the
// user signed in with `token`, the clock at 7 March 2026 14:05:09 and timers
// at a fifth of their length (short enough for a reload's settle wait, long
// enough to read a message bar).
inline std::unique_ptr<FakeBackend> claimPageWorld(const Auth &signedIn, const QString &token)
{
    auto backend = std::make_unique<FakeBackend>();
    backend->onJson("GET", "/api/fetch-all-investigators", 200, "[]");
    pointAt(*backend);
    AuthService::instance().setSessionForTesting(signedIn, token);
    Clock::setNowForTesting([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
    Clock::setIntervalScaleForTesting(0.2);
    return backend;
}

// Ends the world `claimPageWorld` made. A request still out (a section's
// list asked for on show) ends first, as a failure of its own that no page
// reacts to, rather than as a lost line the next test would see.
inline void endClaimPageWorld(std::unique_ptr<FakeBackend> &backend)
{
    HttpSender::endRunningRequests();
    backend.reset();
    Clock::reset();
}

} // namespace test_session
