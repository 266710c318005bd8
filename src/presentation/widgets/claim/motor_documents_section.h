#pragma once

#include "data/models/od_claim.h"
#include "presentation/widgets/claim/case_documents_section.h"

// The case files of an OD claim: seven blocks, DOCX previews from the server's bytes.
class MotorDocumentsSection : public CaseDocumentsSection {
    Q_OBJECT
public:
    explicit MotorDocumentsSection(const MotorClaim &claim, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::motor(), CaseFileOwner::of(claim), parent)
    {
    }
    explicit MotorDocumentsSection(const CaseFileOwner &owner, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::motor(), owner, parent)
    {
    }
};
