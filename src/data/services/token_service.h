#pragma once

#include "platform/http_sender.h"

#include <QString>

#include <optional>

// The fixed deployment token that the appointment requests carry instead of
// the signed-in user's token. It comes from the .env key APPOINTMENT_TOKEN and
// is never built in and never logged.
struct TokenService {
    // The configured token; nothing when it is unset, empty or the
    // configuration is not loaded.
    static std::optional<QString> getToken();
    // "Authorization": "Bearer " + token (only when a token is configured),
    // then "Content-Type": "application/json".
    static HttpHeaders getAuthHeaders();
};
