#pragma once

#include "data/models/mact_claim.h"
#include "presentation/preview/page_window_registry.h"
#include "presentation/screens/reports/final_report_form.h"

// The final report of a TPP claim ("TPP General Final Report Form").
class TppCloseClaimForm : public FinalReportForm {
    Q_OBJECT
public:
    explicit TppCloseClaimForm(const TPPClaim &claim, QWidget *parent = nullptr);
    // The TPP form's page-picking windows, apart from the motor form's.
    static PageWindowRegistry &activeWindows();
};
