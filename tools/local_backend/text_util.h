#pragma once

#include <QDateTime>

#include <string>

// Small text helpers shared by the store and the routes.
namespace text_util {

std::string trimmed(const std::string &text);
std::string lower(const std::string &text);
// Trimmed and lower-cased, for the lenient name comparisons of look-ups.
std::string folded(const std::string &text);

// Reduces a name that came over the wire to one safe path segment: folder
// separators and control characters become "_", no leading dots (never "." or
// ".."), at most 120 bytes. "OD/2026/1" stays distinct from "HC/2026/1".
std::string safeSegment(const std::string &name, const std::string &fallback = "file");

// The forms the client reads: "dd/MM/yyyy", "HH:mm", "dd/MM/yyyy HH:mm" (last
// login), "dd/MM/yyyy_HH:mm" (appointment creation) and ISO local time.
std::string dayText(const QDateTime &time);
std::string clockText(const QDateTime &time);
std::string lastLoginText(const QDateTime &time);
std::string appointmentStampText(const QDateTime &time);
std::string isoText(const QDateTime &time);

// A real calendar date "dd/MM/yyyy" (31/02 is not one) and a real "HH:mm".
bool isDayText(const std::string &text);
bool isClockText(const std::string &text);
// Both valid: that local time; otherwise an invalid QDateTime.
QDateTime localTime(const std::string &day, const std::string &clock);

std::string randomHex(int bytes);

} // namespace text_util
