#pragma once

#include "core/enums/claim_types.h"
#include "data/models/od_claim.h"
#include "presentation/preview/page_window_registry.h"
#include "presentation/screens/reports/final_report_form.h"

// The final report of an OD claim ("Motor Close Claim Form").
class GenerateFinalReportForm : public FinalReportForm {
    Q_OBJECT
public:
    // The line of business is the motor screen's; the form does not need it.
    GenerateFinalReportForm(const MotorClaim &claim, ClaimTypes type, QWidget *parent = nullptr);
    // The motor form's page-picking windows.
    static PageWindowRegistry &activeWindows();
};
