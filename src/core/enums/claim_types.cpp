/*
 * Gives each claim type and generate type its qualified text form: the enum name and the value,
 * joined by a dot. Any value outside the enum also gets the last value's text, because each switch
 * ends by falling out to the final return.
 */
#include "core/enums/claim_types.h"

QString toString(ClaimTypes type)
{
    switch (type) {
    case ClaimTypes::motor: return QStringLiteral("ClaimTypes.motor");
    case ClaimTypes::health: return QStringLiteral("ClaimTypes.health");
    case ClaimTypes::tpp: break;
    }
    return QStringLiteral("ClaimTypes.tpp");
}

QString toString(GenerateType type)
{
    switch (type) {
    case GenerateType::oralReport: return QStringLiteral("GenerateType.oralReport");
    case GenerateType::reminderLetter: return QStringLiteral("GenerateType.reminderLetter");
    case GenerateType::form134: break;
    }
    return QStringLiteral("GenerateType.form134");
}
