/*
 * Declares the state behind the form for a new TPP claim and the screen that builds that form over
 * it. TPPClaimFormState keeps each input's text in a TextController and keeps the picked options
 * as optional strings. It reaches its investigator tabs, hospital rows, duplicate checker and
 * submission through pointers, and it answers the IntakeEntries calls that validate, list missing
 * entries and build the submission. The screen makes its state through createState and its widgets
 * through build, and it keeps some widgets for the getters and for warnings.
 */
#pragma once

#include "presentation/screens/intake/duplicate_checker.h"
#include "presentation/screens/intake/intake_submission.h"
#include "presentation/screens/intake/investigator_tabs.h"
#include "presentation/screens/intake/provider_rows.h"
#include "presentation/screens/intake/tpp_intake_map.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <QString>

#include <optional>

class AppScope;
class FormTextField;
class QCheckBox;

// The entries of a new TPP (MACT) claim and what the form does with them.
class TPPClaimFormState : public BaseClaimFormState, public IntakeEntries {
    Q_OBJECT
public:
    // These ids name the fields that take a check, and fieldChanged, warning and checkedField take
    // them as their check argument.
    static constexpr const char *kClaimNumberCheck = "claimNumber";
    static constexpr const char *kClaimantNameCheck = "claimantName";
    static constexpr const char *kInsuredNameCheck = "insuredName";
    static constexpr const char *kDriverNameCheck = "driverName";
    static constexpr const char *kRegistrationCheck = "registration";
    static constexpr const char *kFirNumberCheck = "firNumber";
    static constexpr const char *kPetitionNumberCheck = "petitionNumber";

    explicit TPPClaimFormState(QWidget *screen);

    void setUp() override;

    // Each input's text lives in its own controller, and the four date getters below parse the
    // texts of four of these controllers.
    TextController customCompanyController;
    TextController allocationDateController;
    TextController mactNumberController;
    TextController courtLocationController;
    TextController petitionNumberController;
    TextController registrationController;
    TextController customVehicleModelController;
    TextController claimantNameController;
    TextController claimantAddressController;
    TextController claimantLocationController;
    TextController claimantContactController;
    TextController occupationController;
    TextController insuredNameController;
    TextController insuredAddressController;
    TextController insuredValueController;
    TextController insuredLocationController;
    TextController insuredContactController;
    TextController driverNameController;
    TextController driverAddressController;
    TextController driverLocationController;
    TextController driverContactController;
    TextController licenceNumberController;
    TextController driverBirthDateController;
    TextController policeStationController;
    TextController policeStationLocationController;
    TextController firNumberController;
    TextController firDateController;
    TextController chargeSheetNumberController;
    TextController accusedNameController;
    TextController accidentDateController;
    TextController delayController;
    TextController accidentLocationController;
    // No field shows it; the claim's total starts from it.
    TextController totalClaimAmountController;

    // Each of these is nullopt while it holds no value.
    std::optional<QString> caseType;
    std::optional<QString> vehicleModel;
    std::optional<QString> chargeSheetStatus;

    // The four dates as their inputs hold them; none for a text that is no date.
    std::optional<QDate> allocationDate() const { return parseDateFromText(allocationDateController.text()); }
    std::optional<QDate> accidentDate() const { return parseDateFromText(accidentDateController.text()); }
    std::optional<QDate> firDate() const { return parseDateFromText(firDateController.text()); }
    std::optional<QDate> driverBirthDate() const { return parseDateFromText(driverBirthDateController.text()); }

    bool isPetition() const { return m_petition; }
    void setPetition(bool petition);
    bool driverSameAsInsured() const { return m_driverSameAsInsured; }
    // Ticking copies the insured's four inputs to the driver's now and on
    // every change; unticking leaves the copied texts.
    void setDriverSameAsInsured(bool same);

    // These return the helpers held in the m_ pointers as references, so callers never handle the
    // pointers themselves.
    InvestigatorTabs &investigatorTabs() { return *m_tabs; }
    ProviderRows &hospitals() { return *m_hospitals; }
    DuplicateChecker &checker() { return *m_checker; }
    IntakeSubmission &saving() { return *m_submission; }

    // A change of a checked field, by its check's id.
    void fieldChanged(const char *check, const QString &text);
    std::optional<QString> warning(const char *check) const;

    // Gathers the form's entries into a single TPPIntakeValues.
    TPPIntakeValues values() const;

    // IntakeEntries
    bool validateFields() override;
    QStringList missingRequired() const override;
    ClaimSubmissionArguments submission() const override;
    void claimNumberTaken() override;

    // FIR date minus accident date in calendar days.
    static int delayDays(QDate accident, QDate fir) { return static_cast<int>(accident.daysTo(fir)); }

Q_SIGNALS:
    // Carries a bool petition value.
    void petitionChanged(bool petition);

private:
    void calculateDelay();
    void syncInsuredToDriver();

    InvestigatorTabs *m_tabs;
    ProviderRows *m_hospitals;
    DuplicateChecker *m_checker;
    IntakeSubmission *m_submission;
    // Both flags start false, and setPetition and setDriverSameAsInsured are the only public ways
    // to change them.
    bool m_petition = false;
    bool m_driverSameAsInsured = false;
};

// The form on which a new TPP claim is entered and saved.
class TPPClaimFormScreen : public BaseClaimForm {
    Q_OBJECT
public:
    // The screen keeps scope as a reference, so the AppScope must outlive the screen.
    explicit TPPClaimFormScreen(AppScope &scope, QWidget *parent = nullptr);

    AppScope &scope() const { return m_scope; }
    // This dereferences m_state, which starts null, so it is usable only once m_state has been
    // set.
    TPPClaimFormState &state() const { return *m_state; }
    QCheckBox *petitionBox() const { return m_petitionBox; }
    QCheckBox *sameAsInsuredBox() const { return m_sameAsInsured; }
    FormTextField *petitionNumberField() const { return m_petitionNumber; }
    FormTextField *registrationField() const { return m_registration; }

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;

private:
    QWidget *basicSection();
    QWidget *mactSection();
    QWidget *vehicleSection();
    QWidget *claimantSection();
    QWidget *insuredSection();
    QWidget *driverSection();
    QWidget *policeSection();
    QWidget *accidentSection();
    FormTextField *checkedField(TextController &controller, const QString &label, const char *check);
    // The field's ring turns while any check that sets the checking flag runs.
    void showsCheckingRing(FormTextField *field);
    // The id is a QString while the checks are const char*, which matches the QString keys of
    // m_checkedFields.
    void showWarning(const QString &id);

    // This is a reference and not a copy, so it always names the scope passed to the constructor.
    AppScope &m_scope;
    TPPClaimFormState *m_state = nullptr;
    // Holds the fields that take a check, looked up by a QString id.
    QHash<QString, FormTextField *> m_checkedFields;
    // These four start null, and the getters above return them as they are, so they can be null
    // before the widgets exist.
    QCheckBox *m_petitionBox = nullptr;
    QCheckBox *m_sameAsInsured = nullptr;
    FormTextField *m_petitionNumber = nullptr;
    FormTextField *m_registration = nullptr;
    QList<FormTextField *> m_driverFields;
};
