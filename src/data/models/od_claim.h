#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One motor own-damage claim and its map form. Text and flag keys are read
// strictly (a flag must be true or false); integers and the amount are read
// leniently. The claim number is the identity and is written as "_id".
struct ODClaim {
    QString claim_no;
    QString company;
    QString claim_of;
    QString case_type;
    QString claim_type;
    QString allocation_date;
    QString intimation_date;
    QString intimation_time;
    QString sub_product_name;
    QString policy_no;
    QString policy_start;
    QString policy_end;
    QString insured_name;
    QString insured_add;
    QString insured_loc;
    qint64 insured_no = 0;
    QString vehicle_make;
    QString vehicle_model;
    QString iv_reg_no;
    QString engine_no;
    QString chassis_no;
    QString date_of_loss;
    QString time_of_loss;
    QString place_of_loss;
    QString garage_name;
    QString garage_loc;
    QString garage_no;
    QString driver_name;
    QString driver_no;
    bool insured_tab = false;
    bool driver_tab = false;
    bool garage_tab = false;
    bool spot_tab = false;
    bool police_tab = false;
    bool hospital_tab = false;
    ClaimRows hospitals;
    ClaimRows investigators;
    ClaimRows triggers;
    ClaimRows comments;
    ClaimRows appointments;
    ClaimRows documents_status;
    bool case_open = false;
    QString csm_name;
    QString csm_email;
    QString csm_no;
    QString case_result;
    QString case_close_date;
    QString case_close__comments;
    QString vehicle_type;
    double estimated_loss = 0.0;
    qint64 case_progress = 0;
    qint64 final_progress_at_close = 0;

    static ODClaim fromMap(const Json &map);
    // The same, moving the row lists out of `map` instead of copying them.
    static ODClaim fromMap(Json &&map);
    // A backend list: a malformed element is logged and skipped.
    static QList<ODClaim> listFromJson(const Json &array);
    static QList<ODClaim> listFromJson(Json &&array);
    // The 53 keys, "_id" (the claim number) first.
    Json toMap() const;
    static const QStringList &mapKeys();

    // Writes `value` into the field of map key `key`, read by that field's
    // rule. False for "_id" and keys that are not fields; a value of the
    // wrong kind for a text or flag field throws DataException.
    bool setField(const QString &key, const Json &value);
    std::optional<Json> fieldValue(const QString &key) const;

    bool sameClaim(const ODClaim &other) const { return claim_no == other.claim_no; }

    bool operator==(const ODClaim &) const = default;
};

// The motor screens' view of an OD claim: no fields of its own.
struct MotorClaim : ODClaim {
    MotorClaim() = default;
    explicit MotorClaim(ODClaim claim) : ODClaim(std::move(claim)) {}
    bool operator==(const MotorClaim &) const = default;
};
