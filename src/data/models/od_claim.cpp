#include "data/models/od_claim.h"

#include "data/models/record_list.h"

ODClaim ODClaim::fromMap(const Json &) { return {}; }

QList<ODClaim> ODClaim::listFromJson(const Json &array) { return readRecordList<ODClaim>(array, "ODClaim"); }

Json ODClaim::toMap() const { return Json::object(); }

const QStringList &ODClaim::mapKeys()
{
    static const QStringList keys;
    return keys;
}

bool ODClaim::setField(const QString &, const Json &) { return false; }

std::optional<Json> ODClaim::fieldValue(const QString &) const { return std::nullopt; }
