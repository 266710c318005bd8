#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One TPP (motor accident tribunal) claim and its map form. Text and flag
// keys are read strictly; integers and the amount leniently. The claim
// number is the identity and is written as "_id".
struct MACTClaim {
    QString claim_no;
    QString company;
    QString claim_of;
    QString mact_no;
    bool petition = false;
    QString petition_no;
    QString court_loc;
    QString iv_model;
    QString iv_reg_no;
    QString allocation_date;
    QString applicant_name;
    QString applicant_add;
    QString applicant_loc;
    qint64 applicant_no = 0;
    QString insured_name;
    QString insured_add;
    QString insured_loc;
    qint64 insured_no = 0;
    QString driver_name;
    QString driver_add;
    QString driver_loc;
    qint64 driver_no = 0;
    QString driver_dob;
    QString dl_no;
    QString police_station;
    QString police_station_loc;
    QString fir_no;
    QString fir_date;
    QString accident_date;
    qint64 delay = 0;
    QString cs_status;
    QString cs_number;
    QString accused_name;
    bool insured_tab = false;
    bool driver_tab = false;
    bool garage_tab = false;
    bool spot_tab = false;
    bool police_tab = false;
    bool hospital_tab = false;
    bool applicant_tab = false;
    bool court_tab = false;
    QString case_type;
    ClaimRows hospitals;
    ClaimRows investigators;
    // Never filled for TPP claims; kept so TPP code can treat claims alike.
    std::optional<TextPairs> investigator_dict;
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
    QString insured_value;
    double total_claim_amount = 0.0;
    qint64 case_progress = 0;
    qint64 final_progress_at_close = 0;

    static MACTClaim fromMap(const Json &map);
    // The same, moving the row lists out of `map` instead of copying them.
    static MACTClaim fromMap(Json &&map);
    // A backend list: a malformed element is logged and skipped.
    static QList<MACTClaim> listFromJson(const Json &array);
    static QList<MACTClaim> listFromJson(Json &&array);
    // The 60 keys, "_id" (the claim number) first; never "investigator_dict".
    Json toMap() const;
    static const QStringList &mapKeys();
    // The keys of a whole TPP claim as the backend takes it (a new claim and
    // an update): the map form's keys without "final_progress_at_close",
    // "claim_of" second and "case_type" eleventh.
    static const QStringList &bodyKeys();

    // The TPP field edit writes an accepted value by its key: the value is read
    // by that field's rule (text for texts, true/false for flags, a number or
    // digits for integers and the amount). False for "_id" and keys that are
    // not fields; a value of the wrong kind for a text or flag field throws
    // DataException and leaves the record unchanged.
    bool setField(const QString &key, const Json &value);
    std::optional<Json> fieldValue(const QString &key) const;
    void setHospitals(ClaimRows rows) { hospitals = std::move(rows); }

    bool sameClaim(const MACTClaim &other) const { return claim_no == other.claim_no; }

    bool operator==(const MACTClaim &) const = default;
};

// The TPP screens' view of a MACT claim: no fields of its own.
struct TPPClaim : MACTClaim {
    TPPClaim() = default;
    // Every field but `investigator_dict`, which keeps its default.
    explicit TPPClaim(MACTClaim claim) : MACTClaim(std::move(claim)) { investigator_dict.reset(); }
    bool operator==(const TPPClaim &) const = default;
};
