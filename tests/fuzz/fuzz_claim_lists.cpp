// The claim list readers of the three lines on a backend answer: a bare list
// or a list under "data", read by copy and by move, each record written back
// to its map form and read again.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "data/services/claims_response.h"

namespace {
template <typename Record>
void readLine(const Json &list)
{
    const QList<Record> copied = Record::listFromJson(list);
    const QList<Record> moved = Record::listFromJson(Json(list));
    Fuzz::expect(copied == moved, "reading by move gives the records reading by copy gives");
    for (const Record &record : copied) {
        const Json map = record.toMap();
        (void)dumpJson(map);
        Fuzz::expect(Record::fromMap(map) == record, "a record's map form reads back to the same record");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    Json decoded;
    try {
        decoded = parseJson(Fuzz::bytes(data, size));
    } catch (const TextException &) {
        return 0;
    }
    const Json list = claimsFromResponse(decoded);
    readLine<HealthClaim>(list);
    readLine<ODClaim>(list);
    readLine<MACTClaim>(list);
    return 0;
}
