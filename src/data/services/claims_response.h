#pragma once

#include "core/utils/json.h"

// The claim lists arrive either as a bare array or as an array under "data".
// Anything else (no "data", a "data" that is not a list, a scalar) reads as an
// empty list; every case is logged on the claims category.
Json claimsFromResponse(const Json &decoded);
