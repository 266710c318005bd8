#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One health claim and its map form. Fields are named like their keys, except
// `id` ("_id"), `time_of_discharge` (written as "time_of_discharege") and
// `investigator_dict` (read, never written). Flags, integers and provider
// lists are read leniently; a text key holding another kind throws
// DataException naming the key.
struct HealthClaim {
    QString id;
    QString claim_no;
    QString claim_of;
    QString company;
    QString case_type;
    QString claim_type;
    QString allocation_date;
    QString date_of_admission;
    QString time_of_admission;
    QString date_of_discharge;
    QString time_of_discharge;
    QString policy_no;
    QString policy_start;
    QString policy_end;
    QString insured_name;
    QString insured_add;
    QString insured_loc;
    qint64 insured_no = 0;
    QString relation_with_insured;
    bool insured_tab = false;
    bool driver_tab = false;
    bool garage_tab = false;
    bool spot_tab = false;
    bool police_tab = false;
    bool hospital_tab = false;
    bool pharmacy_tab = false;
    bool pathology_tab = false;
    bool radiology_tab = false;
    bool other_consultation_tab = false;
    bool occupation_tab = false;
    ClaimRows hospitals;
    ClaimRows other_consultation;
    ClaimRows pharmacy;
    ClaimRows pathology;
    ClaimRows radiology;
    ClaimRows occupation;
    ClaimRows investigators;
    std::optional<TextPairs> investigator_dict;
    ClaimRows triggers;
    ClaimRows comments;
    ClaimRows appointments;
    ClaimRows documents_status;
    QString pathologylab_name;
    QString pathologylab_add;
    QString pathologylab_loc;
    qint64 pathologylab_no = 0;
    QString radiologylab_name;
    QString radiologylab_add;
    QString radiologylab_loc;
    qint64 radiologylab_no = 0;
    QString pharmacy_name;
    QString pharmacy_add;
    QString pharmacy_loc;
    qint64 pharmacy_no = 0;
    QString occupation_of_patient;
    QString occupation_add;
    QString occupation_loc;
    qint64 occupation_no = 0;
    bool case_open = false;
    QString csm_name;
    QString csm_email;
    QString csm_no;
    QString case_result;
    QString case_close_date;
    QString case_close__comments;
    std::optional<qint64> case_progress;
    std::optional<qint64> final_progress_at_close;

    static HealthClaim fromMap(const Json &map);
    // The same, moving the row lists out of `map` instead of copying them.
    static HealthClaim fromMap(Json &&map);
    // A backend list: a malformed element is logged and skipped.
    static QList<HealthClaim> listFromJson(const Json &array);
    static QList<HealthClaim> listFromJson(Json &&array);
    // The 66 keys, "_id" first; never "investigator_dict".
    Json toMap() const;
    static const QStringList &mapKeys();

    // Writes `value` into the field of map key `key`, read by that field's
    // rule. False for a key that is not a field of the map form; a value of
    // the wrong kind for a text field throws DataException.
    bool setField(const QString &key, const Json &value);
    // The value `toMap` writes under `key`; nothing for an unknown key.
    std::optional<Json> fieldValue(const QString &key) const;

    // Two records of the same claim (the backend identity), whatever their fields.
    bool sameClaim(const HealthClaim &other) const { return id == other.id; }
    QString toString() const;

    bool operator==(const HealthClaim &) const = default;
};
