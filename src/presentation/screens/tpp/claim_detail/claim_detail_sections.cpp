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
    static const LineSectionsLook look = [] {
        LineSectionsLook line;
        line.fields = &LineFieldTables::tpp();
        line.cardOrder = {basic, csm, applicant, LineSectionsLook::kHospitalsCard, insured, driver, police};
        line.cardTitles = {QStringLiteral("Basic Information"),     QStringLiteral("CSM Information"),
                           QStringLiteral("Applicant Information"), QStringLiteral("Insured Information"),
                           QStringLiteral("Driver Information"),    QStringLiteral("Police and Case Details")};
        line.cardColors = QList<QColor>(panelCount, AppColors::paleTeal());
        line.hospitalsColor = AppColors::paleTeal();
        line.triggersColor = QColor::fromRgba(0xFFFFF3E0);
        line.missingColor = QColor::fromRgba(0xFFB16A00);
        line.blankDate = QStringLiteral("N/A");
        line.hospitals = &HospitalPanelRules::tpp();
        line.triggers = &TriggerPanelRules::tpp();
        line.investigators = &InvestigatorPanelRules::tpp();
        return line;
    }();
    return look;
}
