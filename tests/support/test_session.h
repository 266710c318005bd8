#pragma once

#include "data/models/auth.h"
#include "data/services/auth_service.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/fake_backend.h"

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
inline void pointAt(const FakeBackend &backend)
{
    Env::set(EnvFile::parse(QStringLiteral("BASE_URL=") + backend.baseUrl()));
    AuthService::resetBaseUrl();
}

// A signed-in user with a name and a role.
inline Auth user(const QString &username, const QString &role)
{
    Auth user;
    user.username = username;
    user.role = role;
    return user;
}

} // namespace test_session
