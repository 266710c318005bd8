/*
 * Reads the appointment token from the loaded configuration and builds request headers from it.
 */
#include "data/services/token_service.h"

#include "platform/env_file.h"

std::optional<QString> TokenService::getToken()
{
    if (!Env::isLoaded())
        return std::nullopt;
    auto token = Env::value(QStringLiteral("APPOINTMENT_TOKEN"));
    // An empty value counts as unset, so no bare "Bearer " header is sent.
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

HttpHeaders TokenService::getAuthHeaders()
{
    HttpHeaders headers;
    if (const auto token = getToken())
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token});
    // Added whether or not a token exists.
    headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    return headers;
}
