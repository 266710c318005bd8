/*
 * Declares the state and the screen of the health claim intake form. HealthClaimFormState holds
 * the entered texts and the case and claim type picks. It reaches the investigator tabs, the
 * provider row lists, the duplicate checker and the submission helper through stored pointers, and
 * it answers the IntakeEntries queries a submission makes: the blocking warning, validation, the
 * missing required fields and the submission arguments. HealthClaimFormScreen creates that state
 * through createState and builds its page with basic, policy and insured section builders. It
 * keeps the claim number and insured name fields so that their warnings can be redrawn.
 */
#pragma once

#include "presentation/screens/intake/duplicate_checker.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/screens/intake/provider_rows.h"
#include "presentation/screens/intake/health_intake_map.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AppScope;
class FormTextField;

// The entries of a new health claim and what the form does with them.
class HealthClaimFormState : public BaseClaimFormState, public IntakeEntries {
    Q_OBJECT
public:
    static constexpr const char *kClaimNumberCheck = "claimNumber";
    static constexpr const char *kInsuredNameCheck = "insuredName";
    static constexpr const char *kClaimNumberFound = "Claim Number Alredy exits";

    explicit HealthClaimFormState(QWidget *screen);

    void setUp() override;

    TextController insuredNameController;
    TextController insuredAddressController;
    TextController insuredLocationController;
    TextController insuredContactController;
    TextController relationController;
    TextController policyNumberController;
    TextController allocationDateController;
    TextController admissionDateController;
    TextController dischargeDateController;
    TextController policyStartController;
    TextController policyEndController;
    TextController admissionTimeController;
    TextController dischargeTimeController;
    TextController customCompanyController;

    // An unset pick that reaches HealthIntakeMap::build is written as "Reimbursement" for the case
    // type and as "Full" for the claim type.
    std::optional<QString> caseType;
    std::optional<QString> claimType;

    // These accessors dereference the stored pointers without a check, so the pointers must be set
    // before any caller uses them.
    InvestigatorTabs &investigatorTabs() { return *m_tabs; }
    // Hospital, other consultation, pharmacy, pathology, radiology, occupation.
    const QList<ProviderRows *> &providers() const { return m_providers; }
    DuplicateChecker &checker() { return *m_checker; }
    IntakeSubmission &saving() { return *m_submission; }

    // The change handlers of "Claim Number" and "Insured Name".
    void validateClaimNumber(const QString &text);
    void validateInsuredName(const QString &text);
    // A taken claim number while the field holds it; none for the number of
    // the claim this form saved itself.
    std::optional<QString> claimNumberWarning() const;
    std::optional<QString> insuredNameWarning() const;

    // Gathers the form's entries into HealthIntakeValues, which HealthIntakeMap::build turns into
    // the upload map.
    HealthIntakeValues values() const;

    // IntakeEntries
    std::optional<QString> blockingWarning() const override { return claimNumberWarning(); }
    bool validateFields() override;
    QStringList missingRequired() const override;
    ClaimSubmissionArguments submission() const override;
    void claimNumberTaken() override;

private:
    InvestigatorTabs *m_tabs;
    QList<ProviderRows *> m_providers;
    DuplicateChecker *m_checker;
    IntakeSubmission *m_submission;
};

// The form on which a new health claim is entered and saved.
class HealthClaimFormScreen : public BaseClaimForm {
    Q_OBJECT
public:
    explicit HealthClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);

    AppScope &scope() const { return m_scope; }
    HealthClaimFormState &state() const { return *m_state; }
    FormTextField *claimNumberField() const { return m_claimNumber; }
    FormTextField *insuredNameField() const { return m_insuredName; }

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;

private:
    QWidget *basicSection();
    QWidget *policySection();
    QWidget *insuredSection();

    AppScope &m_scope;
    // Null until the state is created; state() dereferences it without a check.
    HealthClaimFormState *m_state = nullptr;
    FormTextField *m_claimNumber = nullptr;
    // Of the kind IntakeFields::basicSection returns: it writes the current claim-number warning
    // into the field's error text and does nothing once the field is gone.
    std::function<void()> m_showClaimNumberWarning;
    FormTextField *m_insuredName = nullptr;
};
