#pragma once

#include "data/models/auth.h"
#include "platform/http_sender.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Signs users in and out, registers accounts, changes passwords and knows the
// signed-in user and its home route. It alone holds the bearer token, and
// only in memory: the token is never written to the preferences store, so a
// stolen settings file holds no live credential. A few user keys ("user_id",
// "username", "phone", "full_name") are still kept in the store.
//
// It also watches every answer the client receives: a 401 to a request that
// carried the current token means the backend no longer accepts this
// session. The session then ends here, once, and sessionExpired() tells the
// state holders. A 401 to a request sent with an older token (or none)
// changes nothing: a late answer of an earlier session must not end the new one.
class AuthService : public QObject {
    Q_OBJECT
public:
    // The one instance of the process, created on first use.
    static AuthService &instance();

    // The backend address of sign-in, registration, the password change and
    // the REST client. Until assigned it follows the configured BASE_URL; the
    // sign-in screen assigns it again before each sign-in.
    static QString baseUrl();
    static void setBaseUrl(QString url);
    // Follows the configuration again (for tests).
    static void resetBaseUrl();

    // The signed-in user, or nothing.
    std::optional<Auth> user() const { return m_user; }

    // POST /api/login. The signed-in user, or nothing when the answer cannot
    // be used. A refused answer fails with its AppException kind; a connection
    // failure or time-out is passed on ("SocketException: ...").
    static QCoro::Task<std::optional<Auth>> login(QString username, QString password);
    // POST /api/register. True when the backend accepted the account; refusals
    // fail with their AppException kind; other failures give false.
    // (`register` is a reserved word in C++.)
    QCoro::Task<bool> registerUser(Auth record);
    // Forgets the token and the user and removes the stored user keys. Never fails.
    static QCoro::Task<> logout();
    // The bearer token of the signed-in session, or nothing. Never fails.
    static QCoro::Task<std::optional<QString>> getToken();
    // "Accept" and "Content-Type" "application/json", plus "Authorization":
    // "Bearer " + token when a token is held.
    static QCoro::Task<HttpHeaders> getAuthHeaders();
    // A token is held and a user is signed in.
    static QCoro::Task<bool> isAuthenticated();
    // PUT /change-password with the values in the query. Never fails.
    QCoro::Task<bool> updatePassword(QString newPassword, QString oldPassword);
    // The home route of the signed-in user's role; "/login" when there is none.
    QString getHomeRoute() const;

    // The same without awaiting, for code that is not a coroutine.
    static std::optional<QString> currentToken();
    static HttpHeaders currentAuthHeaders();

    // Start-up: a "token" key that an earlier build left in the preferences
    // store is removed, so no bearer token stays on disk.
    static void removeLegacyToken();

    // Tests of other services: a signed-in session without a backend.
    void setSessionForTesting(std::optional<Auth> user, std::optional<QString> token);

    static QString sessionExpiredMessage() { return QStringLiteral("Your session has expired. Please sign in again."); }

Q_SIGNALS:
    // The backend refused the current token; the session has already been
    // cleared when this is emitted.
    void sessionExpired();

private:
    AuthService();
    ~AuthService() override;
    // The response observer of HttpSender.
    void noticeAnswer(const HttpRequest &request, const HttpResponse &response);
    // Forgets token and user and removes the stored user keys; false when the
    // store could not be written (the session is gone from memory anyway).
    bool clearSession();

    std::optional<Auth> m_user;
    std::optional<QString> m_token;
};
