#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"

#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"

MotorClaimDetailSections::MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent)
    : LineClaimSections<MotorClaim>(std::move(claim), lineLook(), ClaimLines::motor(), parent)
{
}

const LineSectionsLook &MotorClaimDetailSections::lineLook()
{
    static const LineSectionsLook look = [] {
        LineSectionsLook line;
        line.fields = &LineFieldTables::motor();
        line.cardOrder = {0, 4, 1, 2, 3, LineSectionsLook::kHospitalsCard};
        line.cardTitles = {QStringLiteral("Basic Information"), QStringLiteral("Insured Vehicle Details"),
                           QStringLiteral("Driver Details"), QStringLiteral("Accident Details"),
                           QStringLiteral("CSM Information")};
        line.cardColors = {QColor(QStringLiteral("#F3F8FF")), QColor(QStringLiteral("#F1FAF5")),
                           QColor(QStringLiteral("#FFF8EE")), QColor(QStringLiteral("#FFF3F3")),
                           QColor(QStringLiteral("#F6F3FF"))};
        line.hospitalsColor = QColor(QStringLiteral("#F2FBFB"));
        line.triggersColor = QColor(QStringLiteral("#FFF6EC"));
        line.missingColor = QColor(QStringLiteral("#F57C00"));
        line.twelveHourKeys = {QStringLiteral("intimation_time")};
        // Appointments saved elsewhere arrive with a reload: the table starts afresh.
        line.appointmentsFollowReload = true;
        line.hospitals = &HospitalPanelRules::motor();
        line.triggers = &TriggerPanelRules::motor();
        line.investigators = &InvestigatorPanelRules::motor();
        return line;
    }();
    return look;
}

QString MotorClaimDetailSections::editorKind(const QString &key)
{
    const ClaimFieldSpec *field = LineFieldTables::motor().byKey(key);
    return field ? field->dialogKind() : QStringLiteral("text");
}
