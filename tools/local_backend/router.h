#pragma once

#include "body_encoding.h"
#include "store.h"

#include <httplib.h>

#include <functional>
#include <stdexcept>
#include <string>

// A refusal raised anywhere inside a route; the router answers it as
// {"success": false, "message": ...} plus `extra`.
struct HttpError : std::runtime_error {
    HttpError(int status, const std::string &message, Json extra = Json::object());
    int status;
    Json extra;
};

enum class Access {
    Open,             // sign-in, registration, password change, update feed, the expiry switch
    OptionalToken,    // requests the client may send without a token; a token sent must be known
    Token,            // the signed-in user's bearer token
    AppointmentToken, // the fixed token of the deployment
};

struct Caller {
    const Account *account = nullptr; // nobody for open requests sent without a token
    std::string username() const;
    std::string role() const;
};

using RouteHandler = std::function<void(const httplib::Request &, httplib::Response &, const Caller &)>;

// Registers routes so that each runs under the store's lock, after its access
// check, and never lets an exception escape as anything but a JSON answer.
class Router {
public:
    Router(httplib::Server &server, Store &store, BodyCompression compression = BodyCompression::fast);

    void get(const std::string &path, Access access, RouteHandler handler);
    void post(const std::string &path, Access access, RouteHandler handler);
    void put(const std::string &path, Access access, RouteHandler handler);

    Store &store() { return m_store; }

private:
    httplib::Server::Handler wrap(Access access, RouteHandler handler);

    httplib::Server &m_server;
    Store &m_store;
    BodyCompression m_compression;
};

void replyJson(httplib::Response &res, int status, const Json &body);
// The request body as a JSON object; 400 when it is not JSON or not an object.
Json objectBody(const httplib::Request &req);
// The decoded query value; empty when absent.
std::string param(const httplib::Request &req, const char *name);
// The decoded query value, trimmed; 400 when absent or blank.
std::string requiredParam(const httplib::Request &req, const char *name);
// The decoded query value, trimmed; 400 when absent, but it may be blank.
std::string presentParam(const httplib::Request &req, const char *name);

// Route groups, one file each.
void addAuthRoutes(Router &router);
void addClaimRoutes(Router &router);
void addFileRoutes(Router &router);
void addActivityRoutes(Router &router, const std::string &updatesDir);
