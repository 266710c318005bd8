#pragma once

#include "core/enums/claim_types.h"
#include "presentation/screens/reports/document_request_screen.h"

// An RTI application (RTO, police or hospital) for an OD claim.
class MotorRTIScreen : public DocumentRequestScreen {
    Q_OBJECT
public:
    MotorRTIScreen(const MotorClaim &claim, RtiType type, QWidget *parent = nullptr);

    RtiType type() const { return m_type; }

private:
    RtiType m_type;
};
