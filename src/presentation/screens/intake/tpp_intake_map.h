#pragma once

#include "core/utils/json.h"
#include "presentation/screens/intake/provider_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// What the TPP intake form holds when "Save Claim" is pressed: the inputs'
// texts as they stand (untrimmed), the picked dates ("dd/MM/yyyy" or empty)
// and the picks.
struct TPPIntakeValues {
    QString claimNumber;
    // The company the claim names (a custom name as typed).
    QString company;
    QString mactNumber;
    bool petition = false;
    QString petitionNumber;
    QString courtLocation;
    // The model the claim names (a custom model as typed); none when not picked.
    std::optional<QString> vehicleModel;
    QString registrationNumber;
    std::optional<QString> caseType;
    QString allocationDate;
    QString claimantName;
    QString claimantAddress;
    QString claimantLocation;
    QString claimantContact;
    QString insuredName;
    QString insuredAddress;
    QString insuredLocation;
    QString insuredContact;
    QString insuredValue;
    QString driverName;
    QString driverAddress;
    QString driverLocation;
    QString driverContact;
    QString driverBirthDate;
    QString licenceNumber;
    QString policeStation;
    QString policeStationLocation;
    QString firNumber;
    QString firDate;
    QString accidentDate;
    QString delay;
    std::optional<QString> chargeSheetStatus;
    QString chargeSheetNumber;
    QString accusedName;
    QString csmName;
    QString csmEmail;
    QString csmContact;
    QString totalClaimAmount;
    QList<ProviderEntry> hospitals;
    // Every TPP tab's label and investigator, in tab order (none: not chosen).
    QList<std::pair<QString, std::optional<QString>>> investigators;
    // Trigger texts in the order added.
    QStringList triggers;
};

// The new MACT claim in its map form, as POST "/api/upload-form-mact" receives it.
struct TPPIntakeMap {
    // `now` is read anew for every row.
    static Json build(const TPPIntakeValues &values, const std::function<QDateTime()> &now);
    static const QStringList &keys();
    // The documents every new claim awaits: document name and tab label.
    static const QList<std::pair<QString, QString>> &checklist();
};
