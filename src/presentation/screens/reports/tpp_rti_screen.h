#pragma once

#include "core/enums/claim_types.h"
#include "presentation/screens/reports/document_request_screen.h"

// An RTI application (RTO, police or hospital) for a TPP claim, prefilled
// with the police, FIR, court and driver data the record holds.
class TPPRTIScreen : public DocumentRequestScreen {
    Q_OBJECT
public:
    TPPRTIScreen(const TPPClaim &claim, RtiType type, QWidget *parent = nullptr);

    RtiType type() const { return m_type; }

private:
    RtiType m_type;
};
