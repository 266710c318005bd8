#pragma once

#include "data/models/mact_claim.h"
#include "presentation/widgets/claim/case_documents_section.h"

// The case files of a TPP claim: nine blocks, court visits among them.
class DocumentsSection : public CaseDocumentsSection {
    Q_OBJECT
public:
    explicit DocumentsSection(const TPPClaim &claim, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::tpp(), CaseFileOwner::of(claim), parent)
    {
    }
    explicit DocumentsSection(const CaseFileOwner &owner, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::tpp(), owner, parent)
    {
    }
};
