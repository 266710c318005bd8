#pragma once

#include "core/enums/claim_types.h"
#include "presentation/screens/reports/document_request_screen.h"

// The oral report, reminder letter and "Form 134" of one claim of any line,
// prefilled from the record and the signed-in user.
class GenerateOralReminder134Screen : public DocumentRequestScreen {
    Q_OBJECT
public:
    GenerateOralReminder134Screen(const LetterClaim &claim, GenerateType type, QWidget *parent = nullptr);
    GenerateOralReminder134Screen(const MotorClaim &claim, GenerateType type, QWidget *parent = nullptr);
    GenerateOralReminder134Screen(const TPPClaim &claim, GenerateType type, QWidget *parent = nullptr);
    GenerateOralReminder134Screen(const HealthClaim &claim, GenerateType type, QWidget *parent = nullptr);

    GenerateType type() const { return m_type; }

private:
    GenerateType m_type;
};
