#pragma once

#include "data/models/mact_claim.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/screens/tpp/claim_detail/claim_detail_sections.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <memory>
#include <optional>

class AppScope;
class ClaimActionRow;
class ClaimDetailsCommentSection;
class QPushButton;
class SharedLayout;

// The state of an open TPP claim page: the base form state (the
// investigator names) and the page's one current copy of the claim.
class TPPClaimDetailState : public BaseClaimFormState {
    Q_OBJECT
public:
    // The copy is the claim store's (shared with a page of the claim opened
    // before whose write is still out).
    TPPClaimDetailState(AppScope &scope, QWidget *screen, const TPPClaim &claim, RowRead read = {});

    const std::shared_ptr<TPPCurrentClaim> &currentClaim() const { return m_claim; }

private:
    std::shared_ptr<TPPCurrentClaim> m_claim;
};

// The page of one open TPP claim: the action row for users who may close
// claims (letters, RTI, final report, closing), the field cards, the case
// files' place and the comments. The grids push it with the row's record.
class TPPClaimDetailScreen : public BaseClaimForm {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    TPPClaimDetailScreen(AppScope &scope, TPPClaim claim, RowRead read = {}, QWidget *parent = nullptr);

    // The record the page was opened with; never changes.
    const TPPClaim &claim() const { return m_opened; }
    const TPPClaim &shownClaim() const;
    const std::shared_ptr<TPPCurrentClaim> &currentClaim() const { return m_state->currentClaim(); }

    // A reloaded record: the server's, every field, `investigator_dict` reset.
    static TPPClaim mergeClaimData(const TPPClaim &local, const TPPClaim &server);

    SharedLayout *frame() const { return m_frame; }
    ClaimActionRow *actionRow() const { return m_actionRow; }
    QPushButton *actionButton(const QString &label) const;
    ClaimDetailSections *sections() const { return m_sections; }
    ClaimDetailsCommentSection *comments() const { return m_comments; }
    QWidget *documentsPlace() const { return m_documentsPlace; }
    // The case files' section goes into its place.
    void setDocumentsSection(QWidget *section);

    QCoro::Task<> showCloseClaimDialog();
    QCoro::Task<> showRtiChoiceDialog();
    // "Generate Final Report": does nothing until the final report form is
    // connected here (it gets the record the page was opened with).
    void openFinalReport();

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;
    bool showsProgressWhileLoading() const override { return false; }

private:
    void showClaim(const TPPClaim &claim);
    void openLetter(GenerateType type);
    void openRti(RtiType type);

    AppScope &m_scope;
    TPPClaim m_opened;
    RowRead m_openedRead;
    TPPClaimDetailState *m_state = nullptr;
    SharedLayout *m_frame = nullptr;
    ClaimActionRow *m_actionRow = nullptr;
    QPushButton *m_close = nullptr;
    ClaimDetailSections *m_sections = nullptr;
    QWidget *m_documentsPlace = nullptr;
    ClaimDetailsCommentSection *m_comments = nullptr;
    std::optional<TPPClaim> m_lastShown;
};
