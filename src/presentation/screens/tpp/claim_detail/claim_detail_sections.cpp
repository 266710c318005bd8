/*
 * Supplies the TPP look for the shared line claim sections. The constructor passes the claim copy,
 * this look and the TPP line rules to LineClaimSections<TPPClaim>, and every static helper in the
 * header reads from this one look.
 */
#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"

ClaimDetailSections::ClaimDetailSections(std::shared_ptr<TPPCurrentClaim> claim, QWidget *parent)
    : LineClaimSections<TPPClaim>(std::move(claim), lineLook(), ClaimLines::tpp(), parent)
{
}

const LineSectionsLook &ClaimDetailSections::lineLook()
{
    // The look is built on the first call and then kept, so every caller gets the same object. The
    // hospitals card sits third in cardOrder, after the applicant, while cardTitles names only the
    // six panels. cardColors holds panelCount entries, one pale teal per panel.
    static const LineSectionsLook look{
        .fields = &LineFieldTables::tpp(),
        .cardOrder = {basic, csm, applicant, LineSectionsLook::kHospitalsCard, insured, driver, police},
        .cardTitles = {QStringLiteral("Basic Information"), QStringLiteral("CSM Information"),
                       QStringLiteral("Applicant Information"), QStringLiteral("Insured Information"),
                       QStringLiteral("Driver Information"), QStringLiteral("Police and Case Details")},
        .cardColors = QList<QColor>(panelCount, AppColors::paleTeal()),
        .hospitalsColor = AppColors::paleTeal(),
        .triggersColor = QColor::fromRgba(0xFFFFF3E0),
        .missingColor = QColor::fromRgba(0xFFB16A00),
        .blankDate = QStringLiteral("N/A"),
        .twelveHourKeys = {},
        .appointmentsFollowReload = false,
        .hospitals = &HospitalPanelRules::tpp(),
        .triggers = &TriggerPanelRules::tpp(),
        .investigators = &InvestigatorPanelRules::tpp(),
    };
    return look;
}
