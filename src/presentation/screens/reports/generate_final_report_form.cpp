/*
 * Builds the OD final report form: FinalReportFields supplies the fields for the claim and today's
 * date, and the spec points at one registry shared by every motor form.
 */
#include "presentation/screens/reports/generate_final_report_form.h"

#include "platform/clock.h"

namespace {
ReportFormSpec motorSpec(const MotorClaim &claim)
{
    ReportFormSpec spec = FinalReportFields::motor(claim, Clock::today());
    spec.windows = &GenerateFinalReportForm::activeWindows();
    return spec;
}
} // namespace

GenerateFinalReportForm::GenerateFinalReportForm(const MotorClaim &claim, ClaimTypes, QWidget *parent)
    : FinalReportForm(motorSpec(claim), parent)
{
    setObjectName(QStringLiteral("generateFinalReportForm"));
}

PageWindowRegistry &GenerateFinalReportForm::activeWindows()
{
    static PageWindowRegistry registry;
    return registry;
}
