/*
 * Shows one motor claim with its action buttons, field cards, case files and comments. The state
 * gets a working copy of the claim through the claims store, and build wires every widget to that
 * shared holder. A listener then repaints the page whenever the claim changes. Letters and RTI
 * screens read the current copy. The final report starts from the record the screen was opened
 * with. Closing runs as a coroutine through MotorClaimEditor, with a dialog that checks whether
 * the case is still open.
 */
#include "presentation/screens/motor/motor_claim_detail_screen.h"

#include "presentation/widgets/claim/motor_documents_section.h"

#include "core/utils/logging.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/reports/generate_final_report_form.h"
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"
#include "presentation/screens/reports/motor_rti_screen.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/screens/shared/claim_store_loader.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MotorClaimDetailState::MotorClaimDetailState(AppScope &scope, QWidget *screen, const MotorClaim &claim, RowRead read)
    : BaseClaimFormState(screen)
{
    // The loader refreshes by claim number through loadAllClaims and loadClosedODClaims, and
    // openClaimCopy returns the holder that currentClaim later serves.
    ClaimsCubit &store = scope.holder<ClaimsCubit>();
    m_claim = openClaimCopy(store, screen, claim,
                            claimStoreLoader<MotorClaim>(store, claim.claim_no,
                                                         {&ClaimsCubit::loadAllClaims, &ClaimsCubit::loadClosedODClaims},
                                                         QStringLiteral("Motor"), ClaimPageKind::open),
                            read);
}

MotorClaimDetailScreen::MotorClaimDetailScreen(AppScope &scope, MotorClaim claim, RowRead read, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
    , m_opened(std::move(claim))
    , m_openedRead(read)
{
    start();
}

BaseClaimFormState *MotorClaimDetailScreen::createState()
{
    // Kept as the derived type so that shownClaim and build can reach currentClaim; the base
    // receives the same pointer.
    m_state = new MotorClaimDetailState(m_scope, this, m_opened, m_openedRead);
    return m_state;
}

// Reads through the shared holder, so it reflects saved edits and reloads; it needs the state to
// exist.
const MotorClaim &MotorClaimDetailScreen::shownClaim() const { return m_state->currentClaim()->claim(); }

// A linear search over the three letter buttons; it returns nullptr for any other type, or before
// build has filled m_letters.
QPushButton *MotorClaimDetailScreen::letterButton(GenerateType type) const
{
    for (const auto &[kind, button] : m_letters) {
        if (kind == type)
            return button;
    }
    return nullptr;
}

QWidget *MotorClaimDetailScreen::build()
{
    const std::shared_ptr<MotorCurrentClaim> &current = m_state->currentClaim();

    QList<QPushButton *> buttons;
    const QList<std::pair<GenerateType, QString>> letters{
        {GenerateType::oralReport, QStringLiteral("Generate Oral Report")},
        {GenerateType::reminderLetter, QStringLiteral("Generate Reminder Letter")},
        {GenerateType::form134, QStringLiteral("Generate Form 134")}};
    // Each lambda captures its own type by value. The pairs are also recorded so that letterButton
    // can find them.
    for (const auto &[type, label] : letters) {
        QPushButton *button = ClaimPageFrame::actionButton(label, false);
        connect(button, &QPushButton::clicked, this, [this, type] { openLetter(type); });
        m_letters.append({type, button});
        buttons << button;
    }
    m_rti = ClaimPageFrame::actionButton(QStringLiteral("Generate RTI"), false);
    // The dialog runs as a coroutine; QCoro::connect, with this as context, lets it run to the end
    // with no result handler.
    connect(m_rti, &QPushButton::clicked, this, [this] {
        auto task = showRtiChoiceDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
    m_finalReport = ClaimPageFrame::actionButton(QStringLiteral("Generate Final Report"), false);
    connect(m_finalReport, &QPushButton::clicked, this, &MotorClaimDetailScreen::openFinalReport);
    m_close = ClaimPageFrame::actionButton(QStringLiteral("Close Claim"), true);
    connect(m_close, &QPushButton::clicked, this, [this] {
        auto task = showCloseClaimDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
    // Button order is the three letters, then RTI, Final Report and Close Claim.
    buttons << m_rti << m_finalReport << m_close;
    m_actionRow = new ClaimActionRow(buttons, true);

    // Shares the same holder, so an edit accepted in the cards reaches this screen's listener.
    m_sections = new MotorClaimDetailSections(current);
    auto *detail = ClaimPageFrame::detailsBlock(m_sections);

    // Below the fold, built in later turns: the case files, then the comments.
    // The case files list of the claim as opened loads once, whenever it is
    // built; a claim reload leaves it as it is.
    const auto documents = [this, owner = CaseFileOwner::of(current->claim())](QWidget *column) {
        // The place is kept so that setDocumentsPanel can later fill it.
        m_documentsPlace = ClaimPageFrame::place(QStringLiteral("documentsPlace"), column);
        setDocumentsPanel(new MotorDocumentsSection(owner, m_documentsPlace));
        return m_documentsPlace;
    };
    // Comments read the last record shown, falling back to the holder before the first showClaim.
    const auto comments = ClaimPageFrame::comments<MotorClaim>(
        this, m_state, m_comments,
        [this]() -> const MotorClaim & { return m_lastShown ? *m_lastShown : shownClaim(); }, ClaimTypes::motor);

    m_frame = ClaimPageFrame::build(this, {m_actionRow, detail}, {documents, comments},
                                    QStringLiteral("Claim Details - ") + current->claim().claim_no, true, false);

    // The listener covers later changes; the direct call makes the page match the claim before any
    // change arrives.
    current->listen(this, [this](const MotorCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(current->claim());
    return m_frame;
}

void MotorClaimDetailScreen::setDocumentsPanel(QWidget *panel) { ClaimPageFrame::fill(m_documentsPlace, panel); }

void MotorClaimDetailScreen::showClaim(const MotorClaim &claim)
{
    ClaimPageFrame::showClaim(claim, m_lastShown, m_close, m_comments, m_actionRow);
}

void MotorClaimDetailScreen::openLetter(GenerateType type)
{
    // The letter is made from the copy as it is now, with every saved edit.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new GenerateOralReminder134Screen(shownClaim(), type));
}

void MotorClaimDetailScreen::openRti(RtiType type)
{
    // Without a navigator above this screen, nothing happens.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new MotorRTIScreen(shownClaim(), type));
}

void MotorClaimDetailScreen::openFinalReport()
{
    // The report starts from the record the screen was opened with, not a refreshed copy.
    FinalReportForm::showDialog(this, new GenerateFinalReportForm(m_opened, ClaimTypes::motor));
}

QCoro::Task<> MotorClaimDetailScreen::showRtiChoiceDialog()
{
    // The screen may be destroyed while the dialog is awaited; the guard is checked before it is
    // used again.
    QPointer<MotorClaimDetailScreen> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Choose the RTI type"));
    panel->setObjectName(QStringLiteral("rtiChoiceDialog"));
    const QList<std::pair<RtiType, QString>> kinds{{RtiType::rto, QStringLiteral("RTO")},
                                                   {RtiType::police, QStringLiteral("Police")},
                                                   {RtiType::hospital, QStringLiteral("Hospital")}};
    for (const auto &[type, label] : kinds) {
        QPushButton *button = panel->addAction(label, ActionDialogPanel::Look::accent);
        // The enum travels as an int, so any result that is not an Int ends the coroutine without
        // navigating.
        const int chosen = static_cast<int>(type);
        connect(button, &QPushButton::clicked, panel, [panel, chosen] { panel->finish(chosen); });
    }
    DialogOptions options;
    options.barrierDismissible = true;
    const QVariant chosen = co_await ActionDialogPanel::present(this, panel, options);
    if (!self || chosen.typeId() != QMetaType::Int)
        co_return;
    const auto type = static_cast<RtiType>(chosen.toInt());
    // Only Police and Hospital choices are logged.
    if (type != RtiType::rto)
        qCDebug(lcClaims).noquote() << "RTI for claim" << shownClaim().claim_no;
    openRti(type);
}

QCoro::Task<CloseClaimDialog::Answer> MotorClaimDetailScreen::closeThroughQueue(
    std::shared_ptr<MotorCurrentClaim> holder, QString comments, QString caseResult)
{
    // Uses only the holder, not the screen, so closing works from the holder the dialog was given.
    return MotorClaimEditor(std::move(holder), ClaimLines::motor()).close(std::move(comments), std::move(caseResult));
}

QCoro::Task<> MotorClaimDetailScreen::showCloseClaimDialog()
{
    std::shared_ptr<MotorCurrentClaim> holder = m_state->currentClaim();
    // The holder is captured by value, so the close action and the open check keep the claim
    // alive.
    CloseClaimDialog::CloseAction action = [holder](QString comments, QString caseResult) {
        return closeThroughQueue(holder, std::move(comments), std::move(caseResult));
    };
    // The last callback reads case_open afresh each time the dialog asks.
    return CloseClaimDialog::openFrom(this, m_close, holder->claim().claim_no, CloseClaimRules::motor(),
                                      std::move(action), [holder] { return holder->claim().case_open; });
}
