#include "data/models/mact_claim.h"

#include "data/models/record_list.h"

MACTClaim MACTClaim::fromMap(const Json &) { return {}; }

QList<MACTClaim> MACTClaim::listFromJson(const Json &array) { return readRecordList<MACTClaim>(array, "MACTClaim"); }

Json MACTClaim::toMap() const { return Json::object(); }

const QStringList &MACTClaim::mapKeys()
{
    static const QStringList keys;
    return keys;
}

bool MACTClaim::setField(const QString &, const Json &) { return false; }

std::optional<Json> MACTClaim::fieldValue(const QString &) const { return std::nullopt; }
