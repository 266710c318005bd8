/*
 * Builds the TPP final report form from the claim and today's date, with a page-picking registry
 * of its own: one static object shared by every TPP form.
 */
#include "presentation/screens/reports/tpp_close_claim_form.h"

#include "platform/clock.h"

namespace {
ReportFormSpec tppSpec(const TPPClaim &claim)
{
    ReportFormSpec spec = FinalReportFields::tpp(claim, Clock::today());
    spec.windows = &TppCloseClaimForm::activeWindows();
    return spec;
}
} // namespace

TppCloseClaimForm::TppCloseClaimForm(const TPPClaim &claim, QWidget *parent)
    : FinalReportForm(tppSpec(claim), parent)
{
    setObjectName(QStringLiteral("tppCloseClaimForm"));
}

PageWindowRegistry &TppCloseClaimForm::activeWindows()
{
    static PageWindowRegistry registry;
    return registry;
}
