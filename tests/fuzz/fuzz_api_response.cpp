// Response handling: parseJson and ApiService::handleResponse on any status
// and body. The first two bytes pick the status, the rest is the body.
#include "fuzz_support.h"

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/services/api_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    if (size < 2)
        return 0;
    HttpResponse response;
    response.statusCode = 100 + ((data[0] << 8) | data[1]) % 500;
    response.body = Fuzz::bytes(data + 2, size - 2);

    try {
        const Json value = parseJson(response.body);
        // What was read can be copied, written and read again (the claims
        // cache and every log line do this).
        const Json copy = value;
        (void)parseJson(dumpJson(copy));
        (void)jsonValueText(copy);
    } catch (const TextException &e) {
        Fuzz::expect(e.text().startsWith(QLatin1String("FormatException: ")),
                     "an unreadable body is a FormatException");
    }

    const Json result = ApiService::handleResponse(response);
    (void)dumpJson(result);
    Fuzz::expect(response.isSuccess() || ApiService::isErrorResponse(result),
                 "a status other than 2xx gives an error map");
    if (ApiService::isErrorResponse(result)) {
        try {
            (void)ApiService::getErrorMessage(result);
        } catch (const DataException &) {
            // An "error" that is not text is reported as such.
        }
    }
    return 0;
}
