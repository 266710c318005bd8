/*
 * Wraps each route handler so that it runs under the store's one mutex, passes the access check
 * built from the Authorization header, and has every exception turned into a JSON answer before
 * the body is encoded. authorize maps each Access level to a bearer-token rule and gives the
 * handler a Caller, which names no account on open or tokenless requests. HttpError carries a
 * status and extra members that wrap merges into the refusal body. The request helpers below raise
 * HttpError, so a route that calls them gets a 400 answer without catching anything itself.
 */
#include "router.h"

#include "text_util.h"

#include <iostream>

HttpError::HttpError(int status_, const std::string &message, Json extra_)
    : std::runtime_error(message)
    , status(status_)
    , extra(std::move(extra_))
{
}

// A Caller with no account, from an open or tokenless request, has an empty username and role, as
// does a profile without those members.
std::string Caller::username() const { return account ? account->profile.value("username", "") : std::string(); }
std::string Caller::role() const { return account ? account->profile.value("role", "") : std::string(); }

namespace {

// Three outcomes: nullopt when the header is absent, an empty string when it does not start with
// "bearer " in any case, else the trimmed rest. Example: "Bearer  abc " trims to "Bearer  abc",
// its lowered prefix matches, and the token is "abc".
std::optional<std::string> bearerToken(const httplib::Request &req)
{
    if (!req.has_header("Authorization"))
        return std::nullopt;
    const std::string value = text_util::trimmed(req.get_header_value("Authorization"));
    if (text_util::lower(value.substr(0, 7)) != "bearer ")
        return std::string(); // present but not a bearer token: never valid
    return text_util::trimmed(value.substr(7));
}

// On OptionalToken routes only an absent header lets the request through without an account; a
// header that is sent but bad still answers 401. Appointment requests that pass also get a Caller
// with no account.
Caller authorize(const httplib::Request &req, Store &store, Access access)
{
    if (access == Access::Open)
        return {};
    const auto token = bearerToken(req);
    if (access == Access::AppointmentToken) {
        if (!token || token->empty() || *token != store.appointmentToken())
            throw HttpError(401, "Authentication required", {{"detail", "The appointment token is missing or wrong"}});
        return {};
    }
    if (!token) {
        if (access == Access::OptionalToken)
            return {};
        throw HttpError(401, "Authentication required", {{"detail", "Sign in and send the bearer token"}});
    }
    const Account *account = store.accountForToken(*token);
    if (!account)
        throw HttpError(401, "Authentication required", {{"detail", "The token is unknown or has expired"}});
    return Caller{account};
}

} // namespace

Router::Router(httplib::Server &server, Store &store, BodyCompression compression)
    : m_server(server)
    , m_store(store)
    , m_compression(compression)
{
}

void Router::get(const std::string &path, Access access, RouteHandler handler) { m_server.Get(path, wrap(access, std::move(handler))); }
void Router::post(const std::string &path, Access access, RouteHandler handler) { m_server.Post(path, wrap(access, std::move(handler))); }
void Router::put(const std::string &path, Access access, RouteHandler handler) { m_server.Put(path, wrap(access, std::move(handler))); }

// The lock is taken before authorize and held through the handler, the error reply and body
// encoding, so no two routes read or change the store at once.
httplib::Server::Handler Router::wrap(Access access, RouteHandler handler)
{
    return [this, access, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(m_store.mutex());
        // Catch order matters: HttpError derives from runtime_error and Json::exception from
        // std::exception, so both must come before the last clause, or they would answer 500.
        try {
            const Caller caller = authorize(req, m_store, access);
            handler(req, res, caller);
        } catch (const HttpError &error) {
            Json body = {{"success", false}, {"message", error.what()}};
            // Members of extra overwrite "success" or "message" when they share a name.
            for (const auto &[key, value] : error.extra.items())
                body[key] = value;
            replyJson(res, error.status, body);
        } catch (const Json::exception &error) {
            // A value of the wrong kind somewhere in what the client sent.
            replyJson(res, 400, {{"success", false}, {"message", std::string("Malformed request: ") + error.what()}});
        } catch (const std::exception &error) {
            std::cerr << "Error in " << req.method << ' ' << req.path << ": " << error.what() << '\n';
            replyJson(res, 500, {{"success", false}, {"message", "Internal server error"}});
        }
        // Runs for every answer, refusals included, after the body is final.
        body_encoding::apply(req, res, m_compression);
    };
}

void replyJson(httplib::Response &res, int status, const Json &body)
{
    res.status = status;
    // Texts from queries may hold broken UTF-8; replace rather than fail.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

Json objectBody(const httplib::Request &req)
{
    Json body;
    try {
        // An empty body is a parse error and answers 400 like any other malformed JSON.
        body = Json::parse(req.body);
    } catch (const Json::parse_error &error) {
        throw HttpError(400, "Invalid JSON body", {{"detail", error.what()}});
    }
    if (!body.is_object())
        throw HttpError(400, "The body must be a JSON object");
    return body;
}

std::string param(const httplib::Request &req, const char *name)
{
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

std::string requiredParam(const httplib::Request &req, const char *name)
{
    // A value of only blanks trims to empty and is refused as missing.
    const std::string value = text_util::trimmed(param(req, name));
    if (value.empty())
        throw HttpError(400, std::string("Missing query parameter: ") + name);
    return value;
}

std::string presentParam(const httplib::Request &req, const char *name)
{
    if (!req.has_param(name))
        throw HttpError(400, std::string("Missing query parameter: ") + name);
    // Unlike requiredParam, "?name=" passes and gives an empty string.
    return text_util::trimmed(req.get_param_value(name));
}
