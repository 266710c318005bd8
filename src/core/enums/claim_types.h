#pragma once

#include <QString>

// The line of business a shared component serves.
enum class ClaimTypes { motor, health, tpp };

QString toString(ClaimTypes type);

enum class GenerateType { oralReport, reminderLetter, form134 };

QString toString(GenerateType type);

// The authority an RTI application is addressed to.
enum class RtiType { rto, police, hospital };
