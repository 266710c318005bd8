#pragma once

#include "core/utils/json.h"
#include "presentation/screens/intake/provider_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the health intake form holds when "Save Claim" is pressed: the
// fields' texts as they stand (untrimmed), the picks and the added rows.
struct HealthIntakeValues {
    QString claimNumber;
    // The company the claim names (the custom name already put in).
    QString company;
    std::optional<QString> caseType;
    std::optional<QString> claimType;
    QString allocationDate;
    QString dateOfAdmission;
    QString timeOfAdmission;
    QString dateOfDischarge;
    QString timeOfDischarge;
    QString policyNumber;
    QString policyStart;
    QString policyEnd;
    QString insuredName;
    QString insuredAddress;
    QString insuredLocation;
    QString insuredContact;
    QString relationWithInsured;
    QString csmName;
    QString csmEmail;
    QString csmContact;
    QList<ProviderEntry> hospitals;
    QList<ProviderEntry> otherConsultations;
    QList<ProviderEntry> pharmacies;
    QList<ProviderEntry> pathologies;
    QList<ProviderEntry> radiologies;
    QList<ProviderEntry> occupations;
    // Tab label and investigator of each assigned tab, in tab order.
    QList<std::pair<QString, QString>> investigators;
    // Trigger name and comment, in the order added.
    QList<std::pair<QString, QString>> triggers;
};

// The new health claim in its map form, as POST "/api/upload-form-health"
// receives it: keys in a fixed order, empty dates given today's date and
// empty times "00:00", the first pathology, radiology, pharmacy and
// occupation rows in the root members and every row of each in its list.
struct HealthIntakeMap {
    static Json build(const HealthIntakeValues &values, const QDateTime &now);
    // One row per assigned tab: name, tab label, ISO date, "HH:mm", "active", "", "", "Admin".
    static Json investigatorRows(const QList<std::pair<QString, QString>> &investigators, const QDateTime &now);
};
