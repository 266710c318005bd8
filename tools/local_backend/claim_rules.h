#pragma once

#include "store.h"

#include <optional>
#include <string>

// The client reads a whole claim list through strict record readers: one
// claim with a number in a text key or a text in a flag key empties the list
// it arrives in. The backend therefore refuses such values before it keeps them.
namespace claim_rules {

// The first value of `claim` (a JSON object) that the reader of `line` would
// reject, described for a 422 answer; nothing when the claim is readable.
std::optional<std::string> problem(Line line, const Json &claim);

// Whether `role` (any letter case) may create claims of `line` / close and reopen claims.
bool mayCreate(const std::string &role, Line line);
bool mayClose(const std::string &role);

} // namespace claim_rules
