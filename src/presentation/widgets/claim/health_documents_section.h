#pragma once

#include "data/models/health_claim.h"
#include "presentation/widgets/claim/case_documents_section.h"

// The case files of a health claim: eight blocks, PDF, audio and video previews.
class HealthDocumentsSection : public CaseDocumentsSection {
    Q_OBJECT
public:
    explicit HealthDocumentsSection(const HealthClaim &claim, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::health(), CaseFileOwner::of(claim), parent)
    {
    }
    explicit HealthDocumentsSection(const CaseFileOwner &owner, QWidget *parent = nullptr)
        : CaseDocumentsSection(CaseDocumentRules::health(), owner, parent)
    {
    }
};
