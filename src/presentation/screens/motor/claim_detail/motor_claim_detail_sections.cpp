/*
 * Supplies the OD look that LineClaimSections draws motor claim cards with, plus the editor kind
 * of a field. The constructor hands the shared claim, the single static look and the motor claim
 * lines to the base class. The look ties the motor field tables, card order, titles, tints and the
 * hospital, trigger and investigator panel rules together.
 */
#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"

#include "presentation/widgets/claim/claim_hospitals_panel.h"
#include "presentation/widgets/claim/claim_investigators_panel.h"

MotorClaimDetailSections::MotorClaimDetailSections(std::shared_ptr<MotorCurrentClaim> claim, QWidget *parent)
    : LineClaimSections<MotorClaim>(std::move(claim), lineLook(), ClaimLines::motor(), parent)
{
}

const LineSectionsLook &MotorClaimDetailSections::lineLook()
{
    // Built once on the first call. Titles and tints are listed by group index 0 to 4, while
    // cardOrder names the groups in display order, ending with the hospitals card.
    static const LineSectionsLook look{
        .fields = &LineFieldTables::motor(),
        .cardOrder = {0, 4, 1, 2, 3, LineSectionsLook::kHospitalsCard},
        .cardTitles = {QStringLiteral("Basic Information"), QStringLiteral("Insured Vehicle Details"),
                       QStringLiteral("Driver Details"), QStringLiteral("Accident Details"),
                       QStringLiteral("CSM Information")},
        .cardColors = {QColor(QStringLiteral("#F3F8FF")), QColor(QStringLiteral("#F1FAF5")),
                       QColor(QStringLiteral("#FFF8EE")), QColor(QStringLiteral("#FFF3F3")),
                       QColor(QStringLiteral("#F6F3FF"))},
        .hospitalsColor = QColor(QStringLiteral("#F2FBFB")),
        .triggersColor = QColor(QStringLiteral("#FFF6EC")),
        .missingColor = QColor(QStringLiteral("#F57C00")),
        .blankDate = QString(),
        .twelveHourKeys = {QStringLiteral("intimation_time")},
        // Appointments saved elsewhere arrive with a reload: the table starts afresh.
        .appointmentsFollowReload = true,
        .hospitals = &HospitalPanelRules::motor(),
        .triggers = &TriggerPanelRules::motor(),
        .investigators = &InvestigatorPanelRules::motor(),
    };
    return look;
}

QString MotorClaimDetailSections::editorKind(const QString &key)
{
    const ClaimFieldSpec *field = LineFieldTables::motor().byKey(key);
    // A key missing from the motor field table gets the plain "text" check.
    return field ? field->dialogKind() : QStringLiteral("text");
}
