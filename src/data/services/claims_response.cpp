/*
 * Reduces a decoded claim-list reply to the claims array it carries, always returning an array so
 * callers can iterate without checking the shape.
 */
#include "data/services/claims_response.h"

#include "core/utils/logging.h"

namespace {
void log(const QString &line) { qCInfo(lcClaims).noquote() << line; }
} // namespace

Json claimsFromResponse(const Json &decoded)
{
    if (decoded.is_array()) {
        log(QStringLiteral("📋 API returned list directly with %1 items").arg(decoded.size()));
        return decoded;
    }
    if (decoded.is_object()) {
        const auto data = decoded.find("data");
        if (data == decoded.end()) {
            log(QStringLiteral("📋 API returned map without data field"));
            return Json::array();
        }
        if (!data->is_array()) {
            log(QStringLiteral("📋 API returned map with data field but data is not a list"));
            return Json::array();
        }
        log(QStringLiteral("📋 API returned map with data field containing %1 items").arg(data->size()));
        return *data;
    }
    // Reached by scalars and null; the log names the value's JSON type, and the caller still gets
    // an empty list.
    log(QStringLiteral("❌ Unexpected response format: ") + QString::fromUtf8(decoded.type_name()));
    return Json::array();
}
