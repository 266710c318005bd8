#pragma once

#include "core/utils/json.h"
#include "presentation/screens/intake/provider_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the motor intake form holds when "Save Claim" is pressed: the
// fields' texts as they stand (untrimmed; dates "dd/MM/yyyy" and times
// "HH:mm" as the pickers wrote them, empty when none was picked).
struct MotorIntakeValues {
    QString claimNumber;
    // The company the claim names (the custom name already put in).
    QString company;
    QString caseType;
    QString claimType;
    QString allocationDate;
    QString intimationDate;
    QString intimationTime;
    QString subProductName;
    QString policyNumber;
    QString policyStart;
    QString policyEnd;
    QString insuredName;
    QString insuredAddress;
    QString insuredLocation;
    QString insuredContact;
    QString vehicleMake;
    QString vehicleModel;
    QString registrationNumber;
    QString engineNumber;
    QString chassisNumber;
    QString dateOfLoss;
    QString timeOfLoss;
    QString placeOfLoss;
    QString garageName;
    QString garageLocation;
    QString garageContact;
    QString driverName;
    QString driverContact;
    QString csmName;
    QString csmEmail;
    QString csmContact;
    // The vehicle type the claim names (the custom type already put in).
    QString vehicleType;
    QString estimatedLoss;
    QList<ProviderEntry> hospitals;
    // Every motor tab's label and investigator, in tab order (none: not chosen).
    QList<std::pair<QString, std::optional<QString>>> investigators;
    // Trigger name and comment, in the order added.
    QList<std::pair<QString, QString>> triggers;
};

// The new OD claim in its map form, as POST "/api/upload-form-od" receives it.
struct MotorIntakeMap {
    static Json build(const MotorIntakeValues &values, const QDateTime &now);
    // The keys `build` gives, in order.
    static const QStringList &keys();
};
