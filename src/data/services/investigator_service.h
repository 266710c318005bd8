#pragma once

#include "core/utils/json.h"
#include "data/models/investigator_claim.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// One investigator's figures.
struct InvestigatorStats {
    int openCases = 0;
    int closedCases = 0;
    // Whole days, fraction discarded.
    int averageTAT = 0;
    QString location = QStringLiteral("Unknown");

    // {"openCases", "closedCases", "averageTAT", "location"} in this order.
    Json toMap() const;
    bool operator==(const InvestigatorStats &) const = default;
};

// The investigators, the claims assigned to each, and an investigator's
// statistics. Lists are read off the GUI thread. A failed fetch throws (as
// MongoService's do) and is never taken for an empty list; a malformed row
// is skipped and logged.
class InvestigatorService {
public:
    static InvestigatorService &instance();

    // The investigator records (JSON objects, every member the backend sent)
    // in the backend's order. "Investigators" holds the name.
    QCoro::Task<QList<Json>> fetchAllInvestigators();
    // The investigator names the intake forms offer: GET
    // "/api/fetch-all-investigators" with the signed-in user's headers; the
    // answer is a list of records or an object whose "data" is that list.
    // Blank names are dropped, the rest sorted by their lower-case forms. A
    // status other than 200 fails with "Failed to fetch investigators:
    // <status>", another shape with "Invalid response format".
    QCoro::Task<QStringList> fetchInvestigatorNames();
    QCoro::Task<QList<InvestigatorClaim>> fetchClaimsByInvestigator(QString investigatorName);
    QCoro::Task<QList<InvestigatorClaim>> fetchClosedClaimsByInvestigator(QString investigatorName);
    // Open and closed counts, average TAT over both lists (today from Clock)
    // and the investigator's "Area of Operation".
    QCoro::Task<InvestigatorStats> calculateInvestigatorStats(QString investigatorName);

    // The record kind a backend row belongs to; a row of no known shape stays a map.
    static InvestigatorClaim classify(const Json &row);
    // Whole days between allocation and close (or `today` while open), or
    // nothing when either date is missing or not a real calendar date. Close
    // dates are read as dd/MM/yyyy and as the ISO form this client writes.
    static std::optional<qint64> tatDays(const QString &allocationDate, const QString &closeDate, const QDate &today);

private:
    InvestigatorService() = default;
};
