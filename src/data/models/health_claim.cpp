#include "data/models/health_claim.h"

#include "data/models/record_list.h"

HealthClaim HealthClaim::fromMap(const Json &) { return {}; }

QList<HealthClaim> HealthClaim::listFromJson(const Json &array) { return readRecordList<HealthClaim>(array, "HealthClaim"); }

Json HealthClaim::toMap() const { return Json::object(); }

const QStringList &HealthClaim::mapKeys()
{
    static const QStringList keys;
    return keys;
}

bool HealthClaim::setField(const QString &, const Json &) { return false; }

std::optional<Json> HealthClaim::fieldValue(const QString &) const { return std::nullopt; }
QString HealthClaim::toString() const { return {}; }
