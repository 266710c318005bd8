// Sign-in, registration and the password change.
#include "router.h"
#include "text_util.h"

namespace {

// An absent or null member gives an empty string, so optional fields such as email are stored as
// "" rather than left out. Any other non-text value, a number for example, answers 400.
std::string textField(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw HttpError(400, std::string("Validation error: '") + key + "' must be text");
    return found->get<std::string>();
}

bool isManagerRole(const std::string &role)
{
    // The role is folded first, so only these three folded spellings count as manager roles.
    const std::string r = text_util::folded(role);
    return r == "manager od" || r == "manager tpp" || r == "manager health";
}

} // namespace

void addAuthRoutes(Router &router)
{
    Store &store = router.store();

    router.post("/api/login", Access::Open, [&store](const auto &req, auto &res, const Caller &) {
        const Json body = objectBody(req);
        // The username is trimmed but the password is compared exactly as sent.
        const std::string username = text_util::trimmed(textField(body, "username"));
        const std::string password = textField(body, "password");
        Account *account = store.account(username);
        // One answer covers an empty name, an unknown user and a wrong password, so the reply does
        // not tell which of them failed.
        if (username.empty() || !account || account->password != password)
            throw HttpError(401, "Invalid username or password");
        // A profile without "status" counts as active.
        if (text_util::folded(account->profile.value("status", "active")) != "active")
            throw HttpError(403, "This account is not active");

        // The answer carries the previous sign-in, which the client uses as the
        // start of what it has not seen yet.
        Json user = account->profile;
        // Only the stored profile gets the new time; `user` was copied before it.
        account->profile["last_login"] = text_util::lastLoginText(QDateTime::currentDateTime());
        replyJson(res, 200,
                  {{"success", true}, {"message", "Login successful"}, {"token", store.issueToken(username)}, {"user", user}});
    });

    router.post("/api/register", Access::Open, [&store](const auto &req, auto &res, const Caller &) {
        const Json body = objectBody(req);
        const std::string username = text_util::trimmed(textField(body, "username"));
        const std::string password = textField(body, "password");
        // The role is folded before the check and stored in that folded form.
        const std::string role = text_util::folded(textField(body, "role"));
        if (username.empty() || password.empty())
            throw HttpError(400, "Validation error: username and password are required");
        // Self-registration opens manager accounts only; other roles are given out by an administrator.
        if (!isManagerRole(role))
            throw HttpError(400, "Validation error: role must be manager od, manager tpp or manager health");
        // Taken names answer 400, not 409.
        if (store.account(username))
            throw HttpError(400, "Username exists already");

        const std::string now = text_util::isoText(QDateTime::currentDateTime());
        const std::string created = textField(body, "created_at");
        Json profile = Json::object();
        profile["_id"] = "user-" + text_util::randomHex(6);
        profile["username"] = username;
        profile["email"] = textField(body, "email");
        profile["phone"] = textField(body, "phone");
        profile["role"] = role;
        profile["full_name"] = textField(body, "full_name");
        profile["status"] = "active";
        // A created_at sent by the client is kept; otherwise the time of registration is used.
        profile["created_at"] = created.empty() ? now : created;
        profile["updated_at"] = now;
        profile["last_login"] = text_util::lastLoginText(QDateTime::currentDateTime());
        // addAccount returns the stored account, whose profile supplies the id for the answer.
        const Account &account = store.addAccount({password, std::move(profile)});
        replyJson(res, 200,
                  {{"success", true}, {"message", "User registered successfully"}, {"user_id", account.profile["_id"]}});
    });

    // A switch for trying the client's session expiry by hand: the tokens of
    // one user (or of all) stop working, so the next request answers 401.
    router.post("/admin/expire-tokens", Access::Open, [&store](const auto &req, auto &res, const Caller &) {
        const std::size_t expired = store.expireTokens(text_util::trimmed(param(req, "username")));
        replyJson(res, 200, {{"success", true}, {"expired", expired}});
    });

    // Carries no token: the old password is the proof.
    router.put("/change-password", Access::Open, [&store](const auto &req, auto &res, const Caller &) {
        // Checks run in this order: username missing 400, either password empty 400, unknown user
        // or wrong old password 401, new password too short 400.
        const std::string username = requiredParam(req, "username");
        const std::string oldPassword = param(req, "old_password");
        const std::string newPassword = param(req, "new_password");
        if (oldPassword.empty() || newPassword.empty())
            throw HttpError(400, "Both the old and the new password are required");
        Account *account = store.account(username);
        if (!account || account->password != oldPassword)
            throw HttpError(401, "Old password is incorrect");
        // size() counts bytes, so six bytes of UTF-8 text pass even if they are fewer characters.
        if (newPassword.size() < 6)
            throw HttpError(400, "The new password must have at least 6 characters");
        account->password = newPassword;
        // Only the password and updated_at change; existing tokens are left alone.
        account->profile["updated_at"] = text_util::isoText(QDateTime::currentDateTime());
        replyJson(res, 200, {{"success", true}, {"message", "Password updated successfully"}});
    });
}
