/*
 * Declares the state and the screen of the new OD motor claim form. MotorClaimFormState exposes
 * its entries as public text controllers and choice values that the screen's widgets write into.
 * It also owns the duplicate checker, the investigator tabs, the hospital rows and the submission,
 * which reads the entries back through the IntakeEntries overrides. MotorClaimFormScreen keeps
 * pointers to the widgets whose error text, busy ring or visibility it changes after build.
 */
#pragma once

#include "presentation/screens/intake/duplicate_checker.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/screens/intake/motor_intake_map.h"
#include "presentation/screens/intake/provider_rows.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <QString>

#include <functional>
#include <optional>

class AppScope;
class FormTextField;
class QCheckBox;
class QLabel;

// The entries of a new OD claim and what the form does with them.
class MotorClaimFormState : public BaseClaimFormState, public IntakeEntries {
    Q_OBJECT
public:
    // Ids under which the four duplicate checks are registered. The constructor, the validate
    // handlers, the warning lookups and showWarning all compare against these strings.
    static constexpr const char *kClaimNumberCheck = "claimNumber";
    static constexpr const char *kInsuredNameCheck = "insuredName";
    static constexpr const char *kDriverNameCheck = "driverName";
    static constexpr const char *kRegistrationCheck = "registration";
    // User-facing texts: the plate format warning, the amount warning, and the hint shown below
    // the registration field.
    static constexpr const char *kInvalidRegistration = "Invalid format (e.g., MH12AB1234)";
    static constexpr const char *kInvalidAmount = "Please enter a valid amount";
    static constexpr const char *kRegistrationHint = "Enter complete registration number (e.g., MH12AB1234)";

    explicit MotorClaimFormState(QWidget *screen);

    void setUp() override;

    TextController customCompanyController;
    TextController allocationDateController;
    TextController intimationDateController;
    TextController intimationTimeController;
    TextController policyStartController;
    TextController policyEndController;
    TextController dateOfLossController;
    TextController timeOfLossController;
    TextController subProductController;
    TextController policyNumberController;
    TextController insuredNameController;
    TextController insuredAddressController;
    TextController insuredLocationController;
    TextController insuredContactController;
    TextController vehicleMakeController;
    TextController vehicleModelController;
    TextController customVehicleTypeController;
    TextController registrationController;
    TextController engineNumberController;
    TextController chassisNumberController;
    TextController placeOfLossController;
    TextController estimatedLossController;
    TextController garageNameController;
    TextController garageLocationController;
    TextController garageContactController;
    TextController driverNameController;
    TextController driverContactController;

    // Unset until setUp gives them their defaults; an unset value is sent as an empty string.
    std::optional<QString> caseType;
    std::optional<QString> claimType;
    // The dropdown text. When it equals the base class's Miscellaneous value, the custom type
    // controller supplies the value that is sent.
    QString vehicleType;

    bool driverSameAsInsured() const { return m_driverSameAsInsured; }
    // Ticked: the insured's name and contact are copied now and on every
    // change; unticked: the driver's name and contact are emptied.
    void onDriverSameAsInsuredChanged(std::optional<bool> value);

    InvestigatorTabs &investigatorTabs() { return *m_tabs; }
    ProviderRows &hospitals() { return *m_hospitals; }
    DuplicateChecker &checker() { return *m_checker; }
    IntakeSubmission &saving() { return *m_submission; }

    // The change handlers of the checked fields.
    void validateClaimNumber(const QString &text);
    void validateInsuredName(const QString &text);
    void validateDriverName(const QString &text);
    void validateRegNumber(const QString &text);
    std::optional<QString> claimNumberWarning() const;
    std::optional<QString> warning(const char *check) const;

    MotorIntakeValues values() const;

    // IntakeEntries
    bool validateFields() override;
    QStringList missingRequired() const override;
    ClaimSubmissionArguments submission() const override;
    void claimNumberTaken() override;

    // Whether a registration number has the shape of a plate ("MH12AB1234").
    static bool isRegistrationShape(const QString &text);

private:
    void copyInsuredToDriver();

    // Set in the constructor; the accessors above dereference them without checks.
    InvestigatorTabs *m_tabs;
    ProviderRows *m_hospitals;
    DuplicateChecker *m_checker;
    IntakeSubmission *m_submission;
    // Read by the insured-field handlers to decide whether to copy into the driver fields.
    bool m_driverSameAsInsured = false;
};

// The form on which a new OD claim is entered and saved.
class MotorClaimFormScreen : public BaseClaimForm {
    Q_OBJECT
public:
    explicit MotorClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);

    AppScope &scope() const { return m_scope; }
    MotorClaimFormState &state() const { return *m_state; }
    FormTextField *claimNumberField() const { return m_claimNumber; }
    FormTextField *registrationField() const { return m_registration; }
    QLabel *registrationHint() const { return m_registrationHint; }
    QCheckBox *sameAsInsuredBox() const { return m_sameAsInsured; }

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;

private:
    QWidget *basicSection();
    QWidget *policySection();
    QWidget *vehicleSection();
    QWidget *lossSection();
    QWidget *garageSection();
    QWidget *driverSection();
    void showWarning(const QString &id);
    void refreshRegistrationHint();

    AppScope &m_scope;
    // The same object the base form gets from createState, kept here with its motor type.
    MotorClaimFormState *m_state = nullptr;
    FormTextField *m_claimNumber = nullptr;
    // Taken from the basic section; it shows the claim-number warning on that field.
    std::function<void()> m_showClaimNumberWarning;
    FormTextField *m_insuredName = nullptr;
    FormTextField *m_driverName = nullptr;
    FormTextField *m_registration = nullptr;
    QLabel *m_registrationHint = nullptr;
    QCheckBox *m_sameAsInsured = nullptr;
};
