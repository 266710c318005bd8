// The claim list readers of the three lines on a backend answer: a bare list
// or a list under "data", read by copy and by move, each record written back
// to its map form and read again; and the fast list reader, which must agree
// with the map-form road on every answer, also with the claim store's
// strict closed rules and on an investigator's mixed rows.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"

#include "data/models/claim_list_reader.h"
#include "data/models/closed_claim_readers.h"
#include "data/models/investigator_claim.h"

#include <optional>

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
template <typename Record, typename Reading = record_fields::RecordReading<Record>>
void compareReaders(const QByteArray &bytes)
{
    std::optional<ClaimListAnswer<Record>> fast;
    std::optional<ClaimListAnswer<Record>> reference;
    try {
        fast = ClaimListReader::read<Record, Reading>(bytes);
    } catch (const std::exception &) {
    }
    try {
        reference = ClaimListReader::readWithMapForms<Record, Reading>(bytes);
    } catch (const std::exception &) {
    }
    Fuzz::expect(fast.has_value() == reference.has_value(), "both list readers accept or refuse an answer");
    if (fast && reference) {
        Fuzz::expect(fast->shape == reference->shape, "both list readers see the same shape");
        Fuzz::expect(fast->wrapping == reference->wrapping, "both list readers see the same wrapping");
        Fuzz::expect(fast->records == reference->records, "both list readers give the same records");
        Fuzz::expect(fast->skipped.size() == reference->skipped.size(), "both list readers skip the same elements");
        for (qsizetype i = 0; i < std::min(fast->skipped.size(), reference->skipped.size()); ++i) {
            const auto &a = fast->skipped[i];
            const auto &b = reference->skipped[i];
            Fuzz::expect(a.index == b.index && a.claimNumber == b.claimNumber && a.reason == b.reason
                             && QByteArray(a.notAnObject) == QByteArray(b.notAnObject),
                         "both list readers skip for the same reason");
        }
    }
    // Read in pieces on two threads, however small the answer.
    std::optional<ClaimListAnswer<Record>> inPieces;
    ClaimListReader::setReadingThreads(2, 1);
    try {
        inPieces = ClaimListReader::read<Record, Reading>(bytes);
    } catch (const std::exception &) {
    }
    ClaimListReader::setReadingThreads(0);
    Fuzz::expect(inPieces.has_value() == reference.has_value(), "reading in pieces accepts or refuses alike");
    if (inPieces && reference) {
        Fuzz::expect(inPieces->records == reference->records, "reading in pieces gives the same records");
        Fuzz::expect(inPieces->skipped.size() == reference->skipped.size(), "reading in pieces skips alike");
        for (qsizetype i = 0; i < inPieces->skipped.size(); ++i)
            Fuzz::expect(inPieces->skipped[i].index == reference->skipped[i].index, "skips keep list order");
    }
}

// The list of claims in an answer: a bare list or the list under "data".
Json claimsOf(const Json &decoded)
{
    if (decoded.is_array())
        return decoded;
    if (decoded.is_object()) {
        const auto found = decoded.find("data");
        if (found != decoded.end() && found->is_array())
            return *found;
    }
    return Json::array();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    const QByteArray bytes = Fuzz::bytes(data, size);
    compareReaders<HealthClaim>(bytes);
    compareReaders<ODClaim>(bytes);
    compareReaders<MACTClaim>(bytes);
    compareReaders<MotorClaim, record_fields::ClosedReading<MotorClaim>>(bytes);
    compareReaders<TPPClaim, record_fields::ClosedReading<TPPClaim>>(bytes);
    compareReaders<InvestigatorListEntry, record_fields::InvestigatorReading>(bytes);
    Json decoded;
    try {
        decoded = parseJson(bytes);
    } catch (const TextException &) {
        return 0;
    }
    const Json list = claimsOf(decoded);
    readLine<HealthClaim>(list);
    readLine<ODClaim>(list);
    readLine<MACTClaim>(list);
    return 0;
}
