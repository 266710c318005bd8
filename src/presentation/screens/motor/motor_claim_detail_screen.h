#pragma once

#include "core/enums/claim_types.h"
#include "data/models/od_claim.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/screens/motor/claim_detail/motor_claim_detail_sections.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <memory>
#include <optional>

class AppScope;
class ClaimActionRow;
class ClaimDetailsCommentSection;
class QPushButton;
class SharedLayout;

// The state of the open OD claim screen: the base form state (the
// investigator names) and the screen's one current copy of the claim.
class MotorClaimDetailState : public BaseClaimFormState {
    Q_OBJECT
public:
    // The copy is the claim store's (shared with a page of the claim opened
    // before whose write is still out).
    MotorClaimDetailState(AppScope &scope, QWidget *screen, const MotorClaim &claim, RowRead read = {});

    const std::shared_ptr<MotorCurrentClaim> &currentClaim() const { return m_claim; }

private:
    std::shared_ptr<MotorCurrentClaim> m_claim;
};

// The screen of one open OD claim: the action row for users who may close
// claims, the claim's cards, the case files' place and the comments. The
// claim number names the claim at every reload.
class MotorClaimDetailScreen : public BaseClaimForm {
    Q_OBJECT
public:
    // `read`: when the read of the row it opens from left, for a row of a
    // list the claim store does not hold.
    MotorClaimDetailScreen(AppScope &scope, MotorClaim claim, RowRead read = {}, QWidget *parent = nullptr);

    // The record the screen was opened with; never changes.
    const MotorClaim &claim() const { return m_opened; }
    const MotorClaim &shownClaim() const;
    MotorClaimDetailState &state() const { return *m_state; }
    const std::shared_ptr<MotorCurrentClaim> &currentClaim() const { return m_state->currentClaim(); }

    SharedLayout *frame() const { return m_frame; }
    ClaimActionRow *actionRow() const { return m_actionRow; }
    QPushButton *letterButton(GenerateType type) const;
    QPushButton *rtiButton() const { return m_rti; }
    QPushButton *finalReportButton() const { return m_finalReport; }
    QPushButton *closeClaimButton() const { return m_close; }
    MotorClaimDetailSections *sections() const { return m_sections; }
    ClaimDetailsCommentSection *comments() const { return m_comments; }

    // The place of the case files, below the cards; the documents panel
    // goes here (a panel set replaces the one before).
    QWidget *documentsPlace() const { return m_documentsPlace; }
    void setDocumentsPanel(QWidget *panel);

    QCoro::Task<> showCloseClaimDialog();
    QCoro::Task<> showRtiChoiceDialog();
    // The close as a write of the claim: it waits its turn and sends the
    // copy as it is then. Inputs by value: the dialog may go first.
    static QCoro::Task<CloseClaimDialog::Answer> closeThroughQueue(std::shared_ptr<MotorCurrentClaim> holder,
                                                                   QString comments, QString caseResult);

protected:
    BaseClaimFormState *createState() override;
    QWidget *build() override;
    bool showsProgressWhileLoading() const override { return false; }

private:
    void showClaim(const MotorClaim &claim);
    void openLetter(GenerateType type);
    void openRti(RtiType type);
    void openFinalReport();

    AppScope &m_scope;
    MotorClaim m_opened;
    RowRead m_openedRead;
    MotorClaimDetailState *m_state = nullptr;
    SharedLayout *m_frame = nullptr;
    ClaimActionRow *m_actionRow = nullptr;
    QList<std::pair<GenerateType, QPushButton *>> m_letters;
    QPushButton *m_rti = nullptr;
    QPushButton *m_finalReport = nullptr;
    QPushButton *m_close = nullptr;
    MotorClaimDetailSections *m_sections = nullptr;
    QWidget *m_documentsPlace = nullptr;
    ClaimDetailsCommentSection *m_comments = nullptr;
    std::optional<MotorClaim> m_lastShown;
};
