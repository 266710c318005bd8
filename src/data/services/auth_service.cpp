/*
 * Holds the session singleton: sign-in, registration, sign-out, the password change and the role's
 * home route, with the bearer token kept only in the instance's members. The constructor installs
 * noticeAnswer as HttpSender's response observer, so every answer passes through it, and the
 * destructor removes it. login, registerUser and updatePassword build JSON or query requests
 * against baseUrl(), await HttpSender::send, and map statuses onto AppException kinds. Submitted
 * passwords are masked before any answer or error text reaches the log. clearSession ends a
 * session both for logout and for a 401 to the current token.
 */
#include "data/services/auth_service.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "data/services/api_service.h"
#include "data/services/backend_answer.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "platform/query_encoding.h"

#include <algorithm>

#include <QUrl>

namespace {
// Preference keys. kTokenKey is only ever removed in this code, never written; login stores the
// four user keys alone.
const QString kTokenKey = QStringLiteral("token");
const QString kUserIdKey = QStringLiteral("user_id");
const QString kUsernameKey = QStringLiteral("username");
const QString kPhoneKey = QStringLiteral("phone");
const QString kFullNameKey = QStringLiteral("full_name");

// A function-local static, built on first use. While it is empty, baseUrl() falls back to the
// BASE_URL setting.
std::optional<QString> &assignedBaseUrl()
{
    static std::optional<QString> url;
    return url;
}

// An AppException's what() is only its kind's name; the logs want the reason.
QString describe(const std::exception &error)
{
    // The dynamic_cast picks out AppExceptions so that their message is appended. Every other
    // exception gives errorText alone.
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->toString() + QStringLiteral(": ") + app->message();
    return errorText(error);
}

bool isConnectionFailure(const std::exception &error)
{
    return isNetworkError(error);
}

// The user object as it may be logged: its name and role only (the profile
// holds a phone number and an e-mail address, and may hold a password).
QString loggableUser(const Json *user)
{
    if (!user)
        return QStringLiteral("null");
    if (!user->is_object())
        return QStringLiteral("(not an object)");
    // A missing key prints as "null", so a user object without a role still logs as {username:
    // ..., role: null}.
    auto field = [user](const char *key) {
        const Json *value = JsonRead::find(*user, key);
        return value ? jsonValueText(*value) : QStringLiteral("null");
    };
    return QStringLiteral("{username: %1, role: %2}").arg(field("username"), field("role"));
}

// The secret as a JSON string's inside, the ways servers write it: `"` and
// `\` always escaped, `/` as it is or as `\/`, other characters as they are
// or (ASCII-only writers) as \uXXXX in either case.
QString jsonEscaped(const QString &secret, bool asciiOnly, bool upperHex, bool slash)
{
    QString out;
    for (const QChar c : secret) {
        const char16_t u = c.unicode();
        if (u == u'"')
            out += QStringLiteral("\\\"");
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == u'/' && slash)
            out += QStringLiteral("\\/");
        else if (u == u'\b')
            out += QStringLiteral("\\b");
        else if (u == u'\f')
            out += QStringLiteral("\\f");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || (asciiOnly && u > 0x7e)) {
            const QString hex = QStringLiteral("%1").arg(int(u), 4, 16, QLatin1Char('0'));
            out += QStringLiteral("\\u") + (upperHex ? hex.toUpper() : hex);
        } else {
            out += c;
        }
    }
    return out;
}

// A failed answer is logged as it came; should the server echo the submitted
// password, as it is or escaped inside a JSON string, it is masked first.
QString masked(QString text, const QString &secret)
{
    // An empty password has nothing to mask, so the text is returned unchanged.
    if (secret.isEmpty())
        return text;
    // The plain secret plus eight escaped variants (asciiOnly × upperHex × slash). For a password
    // of plain letters and digits all nine are equal, and removeDuplicates leaves one.
    QStringList forms{secret};
    for (const bool asciiOnly : {false, true})
        for (const bool upperHex : {false, true})
            for (const bool slash : {false, true})
                forms << jsonEscaped(secret, asciiOnly, upperHex, slash);
    // Longest first: an escaped form holds the plain one's pieces.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Duplicates are removed after sorting. removeDuplicates keeps the first of each, so the
    // longest-first order holds.
    forms.removeDuplicates();
    // Each form in turn is replaced by "***", so the log shows where the password was echoed
    // without showing it.
    for (const QString &form : forms)
        text.replace(form, QStringLiteral("***"));
    return text;
}

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A 200 whose body is not the sign-in answer (a proxy's page, a broken or
// foreign JSON document) says nothing about the credentials.
ServerException unexpectedSignInAnswer(const QString &detail)
{
    // Being a ServerException, it leaves login through the outer AppException rethrow instead of
    // collapsing into an empty result.
    return ServerException(QStringLiteral("The server answered the sign-in unexpectedly. Please try again later."),
                           detail);
}
} // namespace

AuthService &AuthService::instance()
{
    // Constructed on the first call, which is also when the response observer is installed.
    // Answers received before anything touches instance() are not watched.
    static AuthService service;
    return service;
}

AuthService::AuthService()
{
    // The lambda captures this. This holds because the instance is a function-local static that
    // lives until exit, and the destructor replaces the observer with an empty one.
    HttpSender::setResponseObserver(
        [this](const HttpRequest &request, const HttpResponse &response) { noticeAnswer(request, response); });
}

AuthService::~AuthService() { HttpSender::setResponseObserver({}); }

void AuthService::noticeAnswer(const HttpRequest &request, const HttpResponse &response)
{
    // Only 401s count, and only while a token is held. After sign-out a stray 401 changes nothing.
    if (response.statusCode != 401 || !m_token)
        return;
    // The exact header that was sent is compared. With the current token "abc" only "Bearer abc"
    // matches, so a request still in flight with an earlier token, or with none, leaves the new
    // session alone.
    const std::optional<QString> authorization = headerValue(request.headers, QStringLiteral("Authorization"));
    if (!authorization || *authorization != QStringLiteral("Bearer ") + *m_token)
        return;
    // Here a 401 refuses the old password, not the session.
    const QString path = QUrl(request.url).path();
    if (path.endsWith(QLatin1String("/change-password")) || path.endsWith(QLatin1String("/api/login"))
        || path.endsWith(QLatin1String("/api/register")))
        return;
    qCWarning(lcAuth).noquote() << "The session has expired: the backend refused the current token ("
            + QString::fromLatin1(request.method) + QLatin1Char(' ') + path + ")";
    // The result of clearSession is not checked: memory is cleared either way, and a failed key
    // removal has already been logged inside.
    clearSession();
    Q_EMIT sessionExpired();
}

bool AuthService::clearSession()
{
    // The session ends in memory first, so a store that cannot be written
    // still leaves nobody signed in.
    m_token.reset();
    m_user.reset();
    Preferences &prefs = Preferences::instance();
    // Removal stops at the first key that cannot be removed. The keys listed after it stay in the
    // store, and false is returned.
    for (const QString &key : {kTokenKey, kUserIdKey, kUsernameKey, kPhoneKey, kFullNameKey}) {
        if (!prefs.remove(key)) {
            qCWarning(lcAuth).noquote() << "Logout error: the key " + key + " could not be removed";
            return false;
        }
    }
    return true;
}

QString AuthService::baseUrl()
{
    // An assigned value, even an empty string, takes precedence over the environment. With
    // neither, the result is an empty string.
    if (assignedBaseUrl())
        return *assignedBaseUrl();
    return Env::value(QStringLiteral("BASE_URL")).value_or(QString());
}

void AuthService::setBaseUrl(QString url) { assignedBaseUrl() = std::move(url); }

void AuthService::resetBaseUrl() { assignedBaseUrl().reset(); }

QCoro::Task<std::optional<Auth>> AuthService::login(QString username, QString password)
{
    try {
        Json body = Json::object();
        body["username"] = toUtf8(username);
        body["password"] = toUtf8(password);
        // The request carries plain JSON headers with no Authorization, so noticeAnswer can never
        // treat a login answer as the session's end.
        HttpRequest request = HttpRequest::withJson("POST", baseUrl() + QStringLiteral("/api/login"),
                                                    ApiService::plainJsonHeaders(), body);
        const HttpResponse response = co_await HttpSender::send(std::move(request));

        // 401 maps to bad credentials, 500 to a server error, and any other non-200 to a generic
        // AuthenticationException. All of these leave through the outer AppException rethrow, and
        // the logged body is masked first.
        if (response.statusCode != 200) {
            qCWarning(lcAuth).noquote() << "Login failed: " + masked(response.bodyText(), password);
            if (response.statusCode == 401)
                throw AuthenticationException(QStringLiteral("Invalid username or password. Please try again."));
            if (response.statusCode == 500)
                throw ServerException(QStringLiteral("Server error during login. Please try again later."));
            throw AuthenticationException(QStringLiteral("Login failed. Please try again."));
        }

        Json data;
        try {
            data = parseJson(response.body);
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "Login error: the answer is not JSON: " + masked(describe(e), password);
            // The logged text is masked, because a parser's message may quote the body. The thrown
            // detail carries errorText unmasked.
            throw unexpectedSignInAnswer(errorText(e));
        }
        if (!data.is_object()) {
            qCWarning(lcAuth).noquote() << "Login error: the answer is not a JSON object";
            throw unexpectedSignInAnswer(QStringLiteral("The sign-in answer is not a JSON object"));
        }
        const Json *success = JsonRead::find(data, "success");
        const Json *token = JsonRead::find(data, "token");
        const Json *userObject = JsonRead::find(data, "user");
        qCInfo(lcAuth).noquote() << "Success field: " + (success ? dumpJsonText(*success) : QStringLiteral("null"));
        qCInfo(lcAuth).noquote() << "User field: " + loggableUser(userObject);

        // Only the JSON boolean true succeeds. A string "true", the number 1 or null all count as
        // a failed sign-in.
        const bool succeeded = success && success->is_boolean() && success->get<bool>();
        // Only the presence of token and user is checked here. Their types are checked in the
        // block below.
        if (!succeeded || !token || !userObject) {
            qCWarning(lcAuth).noquote() << "❌ Invalid response: success="
                    + (success ? dumpJsonText(*success) : QStringLiteral("null"))
                    + ", token present: " + flagText(token) + ", user present: " + flagText(userObject);
            throw AuthenticationException(QStringLiteral("Invalid login response. Please try again."));
        }
        qCInfo(lcAuth).noquote() << "✅ User data found: " + loggableUser(userObject);

        // Everything is read and checked before anything is kept, so an
        // answer that cannot be used leaves no token and no user keys behind.
        QString tokenText;
        QList<std::pair<QString, QString>> userKeys;
        std::optional<Auth> record;
        try {
            tokenText = JsonRead::text(data, "token");
            if (!userObject->is_object())
                JsonRead::fail("user", "an object", *userObject);
            // Any throw from these reads or from Auth::fromJson becomes unexpectedSignInAnswer
            // before anything has been stored or held in memory.
            userKeys = {{kUserIdKey, JsonRead::text(*userObject, "_id")},
                        {kUsernameKey, JsonRead::text(*userObject, "username")},
                        {kPhoneKey, JsonRead::text(*userObject, "phone")},
                        {kFullNameKey, JsonRead::text(*userObject, "full_name")}};
            record = Auth::fromJson(*userObject);
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "❌ Error creating Auth object: " + describe(e);
            throw unexpectedSignInAnswer(describe(e));
        }

        Preferences &prefs = Preferences::instance();
        // The user keys are written before the token enters memory. If one write fails, the keys
        // written before it stay in the store, but no session is held.
        for (const auto &[key, value] : userKeys) {
            if (!prefs.setString(key, value))
                throw TextException::withMessage(QStringLiteral("The preferences store could not be written"));
        }

        // login is static, so it reaches the members through instance().
        AuthService &self = instance();
        self.m_token = tokenText;
        self.m_user = record;
        qCInfo(lcAuth).noquote() << "✅ User stored: " + record->username + " with role: "
                + record->role.value_or(QString());
        // record always holds a value here, since Auth::fromJson succeeded above.
        co_return record;
    } catch (const AppException &) {
        // Refused credentials and unexpected answers reach the caller unchanged, with their own
        // kind and message.
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcAuth).noquote() << "Login error: " + masked(describe(e), password);
        // The sign-in screen tells a lost connection, or a broken
        // installation, apart from bad credentials.
        if (isConnectionFailure(e) || failureKindOf(e) == FailureKind::Unavailable)
            throw;
    }
    // Reached only when the failure was neither an AppException nor a connection failure or
    // Unavailable kind: the caller then sees no user and no exception.
    co_return std::nullopt;
}

QCoro::Task<bool> AuthService::registerUser(Auth record)
{
    try {
        const QString url = baseUrl() + QStringLiteral("/api/register");
        Json body = Json::object();
        body["username"] = toUtf8(record.username);
        body["password"] = toUtf8(record.password);
        body["full_name"] = toUtf8(record.full_name);
        body["email"] = toUtf8(record.email);
        body["phone"] = toUtf8(record.phone);
        // The role defaults to "user" when the record carries none.
        body["role"] = toUtf8(record.role.value_or(QStringLiteral("user")));
        body["created_at"] = toUtf8(record.created_at);
        body["updated_at"] = toUtf8(record.updated_at);
        // The log gets a copy without the password. The body that is sent still carries it.
        Json loggable = body;
        loggable.erase("password");
        qCInfo(lcAuth).noquote() << "Registration URL: " + url;
        qCInfo(lcAuth).noquote() << "Registration data: " + dumpJsonText(loggable);

        // The same pair as plainJsonHeaders, with no Authorization, so a 401 here cannot match the
        // session token.
        const HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                  {QStringLiteral("Accept"), QStringLiteral("application/json")}};
        HttpRequest request = HttpRequest::withJson("POST", url, headers, body);
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        // The body is masked once and reused by both the success and the failure log lines.
        const QString bodyText = masked(response.bodyText(), record.password);
        qCInfo(lcAuth).noquote() << "Registration response status: " + QString::number(response.statusCode);
        qCInfo(lcAuth).noquote() << "Registration response body: " + bodyText;

        // A 200 may still refuse the account. Only "success" as the boolean true gives true;
        // anything else logs the message and gives false.
        if (response.statusCode == 200) {
            const Json data = parseJson(response.body);
            if (!data.is_object())
                throw TextException::format(QStringLiteral("The registration answer is not a JSON object"));
            qCInfo(lcAuth).noquote() << "Registration response data: " + masked(dumpJsonText(data), record.password);
            const Json *success = JsonRead::find(data, "success");
            if (success && success->is_boolean() && success->get<bool>()) {
                // The user_id is optional. Without it the registration still succeeds and nothing
                // is stored.
                if (const Json *userId = JsonRead::find(data, "user_id")) {
                    const QString idText = jsonValueText(*userId);
                    // The account exists on the backend whatever happens to
                    // this bookkeeping key, so a failed write is only logged.
                    if (Preferences::instance().setString(kUserIdKey, idText))
                        qCInfo(lcAuth).noquote() << "✅ Stored user_id: " + idText;
                    else
                        qCWarning(lcAuth).noquote() << "The user_id could not be stored";
                }
                co_return true;
            }
            const Json *message = JsonRead::find(data, "message");
            qCWarning(lcAuth).noquote() << "❌ Registration failed: "
                    + (message ? masked(dumpJsonText(*message), record.password) : QStringLiteral("null"));
            co_return false;
        }

        qCWarning(lcAuth).noquote() << "Registration failed with status: " + QString::number(response.statusCode);
        qCWarning(lcAuth).noquote() << "Registration error body: " + bodyText;
        std::optional<QString> message;
        try {
            const Json data = parseJson(response.body);
            if (!data.is_object())
                throw TextException::format(QStringLiteral("The registration answer is not a JSON object"));
            message = JsonRead::optionalText(data, "message");
        } catch (const std::exception &e) {
            qCWarning(lcAuth).noquote() << "❌ Error parsing response: " + describe(e);
            // An unreadable error body becomes UnknownException whatever the status. A 500
            // answered with an HTML page therefore reports "Registration failed", not a server
            // error.
            throw UnknownException(QStringLiteral("Registration failed. Please try again."));
        }
        // The message is matched case-insensitively. A 400 with "Username exists" gives the
        // username message, and "Validation failed" gives the input-data message. Any other 400
        // shows the server's own message, or the fallback when it sent none.
        const QString lowered = message.value_or(QString()).toLower();
        if (response.statusCode == 400 && message && lowered.contains(QLatin1String("username exists"))) {
            qCWarning(lcAuth).noquote() << "❌ Username already exists";
            throw ValidationException(QStringLiteral("Username already exists. Please choose a different username."));
        }
        if (response.statusCode == 400 && message && lowered.contains(QLatin1String("validation"))) {
            qCWarning(lcAuth).noquote() << "❌ Validation error";
            throw ValidationException(QStringLiteral("Please check your input data and try again."));
        }
        if (response.statusCode == 400) {
            qCWarning(lcAuth).noquote() << "❌ Registration validation error";
            throw ValidationException(message.value_or(QStringLiteral("Registration failed. Please check your input.")));
        }
        if (response.statusCode == 500) {
            qCWarning(lcAuth).noquote() << "❌ Server error during registration";
            throw ServerException(QStringLiteral("Server error during registration. Please try again later."));
        }
        qCWarning(lcAuth).noquote() << "❌ Unknown registration error";
        throw UnknownException(QStringLiteral("Registration failed. Please try again."));
    } catch (const AppException &) {
        // Validation, server and unknown refusals reach the caller with their kind.
        throw;
    } catch (const std::exception &e) {
        // Other failures, such as a lost connection, are logged with both passwords masked, and
        // the result is false.
        qCWarning(lcAuth).noquote() << "Registration error: " + masked(describe(e), record.password);
    }
    co_return false;
}

QCoro::Task<> AuthService::logout()
{
    // The result of clearSession only decides whether success is logged; a failure was already
    // logged inside.
    if (instance().clearSession())
        qCInfo(lcAuth).noquote() << "User logged out successfully";
    co_return;
}

QCoro::Task<std::optional<QString>> AuthService::getToken() { co_return currentToken(); }

QCoro::Task<HttpHeaders> AuthService::getAuthHeaders()
{
    // Only header names are logged, never the bearer value.
    qCDebug(lcAuth) << "=== GETTING AUTH HEADERS ===";
    const HttpHeaders headers = currentAuthHeaders();
    QStringList names;
    for (const auto &header : headers)
        names << header.first;
    qCDebug(lcAuth).noquote() << "Generated headers: " + names.join(QStringLiteral(", "));
    co_return headers;
}

QCoro::Task<bool> AuthService::isAuthenticated()
{
    const AuthService &self = instance();
    // Both must be held. setSessionForTesting can set one without the other, and then this gives
    // false.
    co_return self.m_token.has_value() && self.m_user.has_value();
}

QCoro::Task<bool> AuthService::updatePassword(QString newPassword, QString oldPassword)
{
    // Without a signed-in user there is no username to send, so no request is made.
    if (!m_user)
        co_return false;
    try {
        const QueryItems query{{QStringLiteral("username"), m_user->username},
                               {QStringLiteral("old_password"), oldPassword},
                               {QStringLiteral("new_password"), newPassword}};
        // The address carries both passwords: it is never logged.
        HttpRequest request;
        request.method = "PUT";
        request.url = baseUrl() + QStringLiteral("/change-password?") + QueryEncoding::formQuery(query);
        // The signed-in user's bearer set, as every request of a session.
        request.headers = co_await getAuthHeaders();
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        // A non-2xx status or a body with "success": false fails. A 2xx object without a "success"
        // key counts as success.
        const BackendAnswer::Outcome outcome = BackendAnswer::ofWrite(response);
        if (!outcome.success)
            qCWarning(lcAuth).noquote() << QStringLiteral("Password update refused (%1): ").arg(response.statusCode)
                    + masked(masked(outcome.message, oldPassword), newPassword);
        co_return outcome.success;
    } catch (const std::exception &e) {
        QString text = describe(e);
        text = masked(masked(std::move(text), oldPassword), newPassword);
        qCWarning(lcAuth).noquote() << "Password update error: " + text;
    }
    co_return false;
}

QString AuthService::getHomeRoute() const
{
    if (!m_user)
        return QStringLiteral("/login");
    // The role is compared in lower case, so "Manager TPP" gives "/tpp_home". An unknown or
    // missing role gives "/login", the same as having no user.
    const QString role = m_user->role.value_or(QString()).toLower();
    if (role == QLatin1String("admin") || role == QLatin1String("manager od"))
        return QStringLiteral("/motor_home");
    if (role == QLatin1String("manager tpp") || role == QLatin1String("employee"))
        return QStringLiteral("/tpp_home");
    if (role == QLatin1String("manager health"))
        return QStringLiteral("/health_home");
    if (role == QLatin1String("investigator"))
        return QStringLiteral("/investigator_home");
    return QStringLiteral("/login");
}

std::optional<QString> AuthService::currentToken() { return instance().m_token; }

HttpHeaders AuthService::currentAuthHeaders()
{
    HttpHeaders headers = ApiService::plainJsonHeaders();
    // With the token "abc" the result is the two JSON headers followed by "Authorization: Bearer
    // abc". Without a token, only the two JSON headers are returned.
    if (const auto token = currentToken())
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});
    return headers;
}

void AuthService::removeLegacyToken()
{
    Preferences &prefs = Preferences::instance();
    // The contains check keeps start-up silent when there is no such key.
    if (!prefs.contains(kTokenKey))
        return;
    if (prefs.remove(kTokenKey))
        qCInfo(lcAuth).noquote() << "Removed a bearer token left in the preferences store by an earlier version";
    else
        qCWarning(lcAuth).noquote() << "A bearer token left in the preferences store could not be removed";
}

void AuthService::setSessionForTesting(std::optional<Auth> user, std::optional<QString> token)
{
    // No signal is emitted and nothing is written to the store. The session may hold a user
    // without a token or the other way round.
    m_user = std::move(user);
    m_token = std::move(token);
}
