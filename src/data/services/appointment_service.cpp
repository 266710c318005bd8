/*
 * Asks the backend for one claim's appointments and turns the "appointments" array of a 200 answer
 * into ClaimRows, element by element. Any other status throws before the body is read.
 */
#include "data/services/appointment_service.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/services/api_config.h"
#include "data/services/token_service.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

QCoro::Task<ClaimRows> AppointmentService::fetchAppointments(QString formId, QString caseOf)
{
    const QueryItems query{{QStringLiteral("form_id"), formId}, {QStringLiteral("case_of"), caseOf}};
    // The two values go into the query in this order, form_id first.
    const QString url = ApiConfig::baseUrl() + QStringLiteral("/api/get-appointments?") + QueryEncoding::formQuery(query);
    HttpHeaders headers = TokenService::getAuthHeaders();
    headers.append({QStringLiteral("accept"), QStringLiteral("application/json")});
    HttpRequest request = HttpRequest::get(url, headers);
    const HttpResponse response = co_await HttpSender::send(std::move(request));
    if (response.statusCode != 200)
        throw TextException::withMessage(QStringLiteral("Refresh API error: %1").arg(response.statusCode));
    const Json body = parseJson(response.body);
    ClaimRows rows;
    // A body that is not an object, lacks the key, or holds something other than an array under it
    // gives an empty list rather than an error.
    if (body.is_object() && body.contains("appointments") && body["appointments"].is_array()) {
        for (const Json &element : body["appointments"])
            rows.append(element);
    }
    co_return rows;
}
