#pragma once

#include "data/models/health_claim.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/screens/health/claim_detail/health_claim_detail_sections.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <memory>

class AppScope;
class ClaimActionRow;
class ClaimsCubit;
class ClaimDetailsCommentSection;
class HealthDocumentsSection;
class QPushButton;
class SharedLayout;

// The state of the open health claim page: the base form state (the
// investigator names) and the page's one current copy of the claim.
class HealthClaimDetailState : public BaseClaimFormState {
    Q_OBJECT
public:
    // The copy is the claim store's (shared with a page of the claim opened
    // before whose write is still out).
    HealthClaimDetailState(AppScope &scope, QWidget *screen, const HealthClaim &claim, RowRead read = {});

    const std::shared_ptr<HealthCurrentClaim> &currentClaim() const { return m_claim; }

private:
    std::shared_ptr<HealthCurrentClaim> m_claim;
};

// The page of one open health claim: the action row for users who may close
// claims, the thirteen cards, the case files' place and the comments. It is
// pushed without a route name; the claim number names the claim at every
// reload.
class HealthClaimDetailScreen : public BaseClaimForm {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    HealthClaimDetailScreen(AppScope &scope, const HealthClaim &claim, RowRead read = {}, QWidget *parent = nullptr);

    // The record the page was opened with; never changes.
    const HealthClaim &openedClaim() const { return m_opened; }
    const HealthClaim &shownClaim() const;
    HealthClaimDetailState &state() const { return *m_state; }
    const std::shared_ptr<HealthCurrentClaim> &currentClaim() const { return m_state->currentClaim(); }

    // The reload of the page: a short wait, all claims reloaded through the
    // claim store, another wait, then the claim picked by its number.
    static HealthCurrentClaim::Loader storeLoader(ClaimsCubit &store, QString claimNumber);

    SharedLayout *frame() const { return m_frame; }
    ClaimActionRow *actionRow() const { return m_actionRow; }
    QPushButton *reminderLetterButton() const { return m_reminder; }
    QPushButton *appointmentLetterButton() const { return m_appointment; }
    QPushButton *closeClaimButton() const { return m_close; }
    HealthClaimDetailSections *sections() const { return m_sections; }
    ClaimDetailsCommentSection *comments() const { return m_comments; }
    HealthDocumentsSection *documents() const { return m_documents; }

    QCoro::Task<> showCloseClaimDialog();
    // The close as a write of the claim: it waits its turn, sends the copy
    // as it is then, and an accepted close leaves the copy closed. Inputs by
    // value: the dialog that asked may be gone before the answer comes.
    static QCoro::Task<CloseClaimDialog::Answer> closeThroughQueue(std::shared_ptr<HealthCurrentClaim> holder,
                                                                   QString comments, QString caseResult);

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;
    bool showsProgressWhileLoading() const override { return false; }

private:
    void showClaim(const HealthClaim &claim);
    void openReminderLetter();

    AppScope &m_scope;
    HealthClaim m_opened;
    RowRead m_openedRead;
    HealthClaimDetailState *m_state = nullptr;
    SharedLayout *m_frame = nullptr;
    ClaimActionRow *m_actionRow = nullptr;
    QPushButton *m_reminder = nullptr;
    QPushButton *m_appointment = nullptr;
    QPushButton *m_close = nullptr;
    HealthClaimDetailSections *m_sections = nullptr;
    HealthDocumentsSection *m_documents = nullptr;
    ClaimDetailsCommentSection *m_comments = nullptr;
    std::optional<HealthClaim> m_lastShown;
};
