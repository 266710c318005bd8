#pragma once

#include <QString>

// Where the backend lives: the BASE_URL of the deployment's .env file. Every
// request path (always starting with "/") is appended to it as plain text.
struct ApiConfig {
    // The configured address; empty when the key is missing, so requests fail
    // when sent and the error reaches the caller. Throws "Exception: ..." when
    // the configuration has not been loaded yet.
    static QString baseUrl();
};
