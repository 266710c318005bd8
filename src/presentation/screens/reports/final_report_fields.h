#pragma once

#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class PageWindowRegistry;

// The final report forms of OD and TPP claims as data: one report form shows
// either, so the two differ only in these tables.

enum class ReportFieldKind {
    text,         // required text, `lines` high
    date,         // read-only, calendar
    time,         // read-only, clock; the locale's short time format
    year,         // typeable, "Select Year" list
    dropdown,     // `options`, nothing chosen at first, no check
    toggle,       // Yes / No card
    card,         // attachment card
    textWithFile, // required text with an attachment at its end
    ncb,          // 0..100, digits only, at most 3, "%"
    amount,       // up to two decimals, "₹"
    age,          // 0..150, digits only, at most 3
};

struct ReportField {
    QString key;
    QString label;
    ReportFieldKind kind = ReportFieldKind::text;
    int lines = 1;
    KeyboardType keyboard = KeyboardType::text;
    QStringList options{};
    // The starting text (text kinds) or value (a switch).
    QString prefill{};
    bool switchOn = false;
    // Shares one row with the next field.
    bool pairWithNext = false;
    // Space between the halves of a pair; 0 takes the form's.
    int pairSpacing = 0;
    // Shown only while the switch `shownWhile` is Yes, or while the drop-down
    // `shownWhile` holds `shownWhileValue`.
    QString shownWhile{};
    QString shownWhileValue{};
};

struct ReportSection {
    QString title;
    QList<ReportField> fields;
};

// The claim values the case-file requests name.
struct ReportClaimKey {
    QString caseType;
    QString claimNo;
    QString company;
};

struct ReportFormSpec {
    enum class Investigator {
        nameThenContact, // name from the rows, then the contact from the investigator list
        nameOnly,        // name from the rows before the form is drawn
    };

    QString title;
    QList<ReportSection> sections;
    int pairSpacing = 8;
    QDate earliestDate;
    QDate latestDate{2100, 1, 1};
    Investigator investigator = Investigator::nameOnly;
    // "Form Data:---------------" on every press of "Submit Report".
    bool markEveryPress = false;
    ReportClaimKey claim;
    ClaimRows investigators;
    // The line's page-picking windows (one registry per form class).
    PageWindowRegistry *windows = nullptr;

    // Every field in display order, a key shown twice listed twice.
    QList<const ReportField *> fields() const;
};

struct FinalReportFields {
    static QString fmt(QDate date);
    static ReportFormSpec motor(const MotorClaim &claim, QDate today);
    static ReportFormSpec tpp(const TPPClaim &claim, QDate today);
};
