#pragma once

#include <QDate>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

// The demo data is written for one day (its "reference_date"); these keep it
// looking current on any later day, and make big lists for trying the grids.
namespace demo_dates {

// The "reference_date" ("dd/MM/yyyy") of a claims file, if it has one.
std::optional<QDate> referenceDate(const Json &claimsFile);

// Moves every day inside every text of `value` by `days`: "dd/MM/yyyy"
// (also when a time follows, as in "dd/MM/yyyy HH:mm" and
// "dd/MM/yyyy_HH:mm") and ISO "yyyy-MM-dd". Texts that only look like
// dates but are none (31/02/2026) stay as they are.
void shift(Json &value, std::int64_t days);

// Adds `perLine` open claims to each line of a claims file, copied from the
// file's open claims of that line with new claim numbers ("GEN/..."), other
// companies and allocation days spread over the last 45 days before `today`.
void generateOpenClaims(Json &claimsFile, int perLine, const QDate &today);

// Gives the first open claim of `line` ("health", "od" or "mact") of a
// claims file `count` more comments, an hour apart back from `now`, for
// trying a long comment history. Returns its number; none when the line
// has no open claim.
std::optional<std::string> lengthenCommentHistory(Json &claimsFile, const std::string &line, int count,
                                                  const QDateTime &now);

} // namespace demo_dates
