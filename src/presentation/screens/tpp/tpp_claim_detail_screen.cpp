/*
 * Shows one open TPP claim and runs its actions. TPPClaimDetailState opens the claim store's
 * current copy with a loader that reads the store and, when it finds the claim, replaces the
 * record with the server's. The screen builds the action row, the field sections, the case files'
 * place and the comments, then listens to that copy and repaints on each change. Letter and RTI
 * pages are pushed from the copy as it is now, while the final report gets the record the page was
 * opened with. Closing runs through the close dialog, whose action writes through the claim editor
 * and leaves the page after a successful close.
 */
#include "presentation/screens/tpp/tpp_claim_detail_screen.h"

#include "presentation/widgets/claim/tpp_documents_section.h"

#include "core/utils/logging.h"
#include "data/services/claim_service.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"
#include "presentation/screens/reports/tpp_close_claim_form.h"
#include "presentation/screens/reports/tpp_rti_screen.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/screens/shared/claim_store_loader.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/common/painted_icon.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {


// The close in the claim's write queue; a closed claim then leaves its page,
// once the dialog has shown the outcome.
QCoro::Task<CloseClaimDialog::Answer> closeAndLeave(std::shared_ptr<TPPCurrentClaim> holder, QPointer<QWidget> page,
                                                    QString comments, QString caseResult)
{
    // The editor works on the shared holder, so the close is written against the same copy the
    // page shows.
    auto closing = TPPClaimEditor(std::move(holder), ClaimLines::tpp()).close(comments, caseResult);
    const CloseClaimDialog::Answer answer = co_await std::move(closing);
    // Only the closed outcome leads anywhere. Any other answer is handed back as it is and the
    // page stays open. The QPointer check skips the step when the page is already gone.
    if (answer.kind == CloseClaimDialog::Answer::Kind::closed && page) {
        // This is deferred to a later event-loop turn so the dialog can show the outcome first.
        // The pointer is checked again because the page may be deleted in between. The page is
        // popped only while it is topmost, so a page pushed on top in the meantime is not the one
        // removed.
        QTimer::singleShot(0, page.data(), [page] {
            Navigator *navigator = page ? Navigator::of(page) : nullptr;
            if (navigator && Navigator::isTopmost(page))
                navigator->pop();
        });
    }
    co_return answer;
}
} // namespace

TPPClaimDetailState::TPPClaimDetailState(AppScope &scope, QWidget *screen, const TPPClaim &claim, RowRead read)
    : BaseClaimFormState(screen)
{
    ClaimsCubit &store = scope.holder<ClaimsCubit>();
    // The loader reads the claim by number through the two store loads and the "TPP" line, as an
    // open page.
    auto load = claimStoreLoader<TPPClaim>(
        store, claim.claim_no,
        {&ClaimsCubit::loadAllClaims, &ClaimsCubit::loadClosedMACTClaims},
        QStringLiteral("TPP"), ClaimPageKind::open);
    // Nothing of the shown record survives a reload: the server's copy is taken whole.
    auto shown = std::make_shared<std::weak_ptr<TPPCurrentClaim>>();
    // The weak pointer keeps this loader from holding a strong reference to the copy it may be
    // stored in. The box is still empty while openClaimCopy runs and is filled just after.
    TPPCurrentClaim::Loader merged = [load, shown]() -> QCoro::Task<std::optional<TPPClaim>> {
        auto loading = load();
        std::optional<TPPClaim> found = co_await std::move(loading);
        // When nothing was found or the page's copy is gone, the result passes through unmerged.
        auto holder = shown->lock();
        if (found && holder)
            found = TPPClaimDetailScreen::mergeClaimData(holder->claim(), *found);
        co_return found;
    };
    m_claim = openClaimCopy(store, screen, claim, std::move(merged), read);
    // A live copy the store gave keeps its own loader; this one goes unused.
    *shown = m_claim;
}

TPPClaimDetailScreen::TPPClaimDetailScreen(AppScope &scope, TPPClaim claim, RowRead read, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
    , m_opened(std::move(claim))
    , m_openedRead(read)
{
    start();
}

BaseClaimFormState *TPPClaimDetailScreen::createState()
{
    // m_state is kept as the typed pointer. shownClaim, build and the dialogs dereference it
    // without a check, so they rely on this having run first.
    m_state = new TPPClaimDetailState(m_scope, this, m_opened, m_openedRead);
    return m_state;
}

// This is the live copy, which follows reloads and saved edits, unlike claim(), which keeps the
// record as opened.
const TPPClaim &TPPClaimDetailScreen::shownClaim() const { return m_state->currentClaim()->claim(); }

TPPClaim TPPClaimDetailScreen::mergeClaimData(const TPPClaim &local, const TPPClaim &server)
{
    // Only hashes of the two claim numbers reach the log, not the numbers themselves.
    qCDebug(lcClaims) << "Merging claim data; local" << qHash(local.claim_no) << "server" << qHash(server.claim_no);
    // The local record is ignored. The result is built from the server record's MACTClaim part
    // alone, so anything held only in TPPClaim takes its constructor's value.
    return TPPClaim(static_cast<const MACTClaim &>(server));
}

QWidget *TPPClaimDetailScreen::build()
{
    const std::shared_ptr<TPPCurrentClaim> &current = m_state->currentClaim();

    QList<QPushButton *> buttons;
    // Each letter button opens the letter page of its own type. The buttons are collected in the
    // order added, which is the row's order.
    const auto letter = [this, &buttons](const QString &label, GenerateType type) {
        QPushButton *button = ClaimPageFrame::actionButton(label, false);
        connect(button, &QPushButton::clicked, this, [this, type] { openLetter(type); });
        buttons << button;
    };
    letter(QStringLiteral("Generate Oral Report"), GenerateType::oralReport);
    letter(QStringLiteral("Generate Reminder Letter"), GenerateType::reminderLetter);
    letter(QStringLiteral("Generate Form 134"), GenerateType::form134);
    QPushButton *rti = ClaimPageFrame::actionButton(QStringLiteral("Generate RTI"), false);
    // The dialog's task is handed to QCoro::connect with an empty callback, so it runs on without
    // being awaited here and is tied to this screen.
    connect(rti, &QPushButton::clicked, this, [this] {
        auto task = showRtiChoiceDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
    QPushButton *finalReport = ClaimPageFrame::actionButton(QStringLiteral("Generate Final Report"), false);
    connect(finalReport, &QPushButton::clicked, this, &TPPClaimDetailScreen::openFinalReport);
    // m_close is kept so showClaim and the close dialog can switch the button on and off.
    QPushButton *close = m_close = ClaimPageFrame::actionButton(QStringLiteral("Close Claim"), true);
    connect(close, &QPushButton::clicked, this, [this] {
        auto task = showCloseClaimDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
    buttons << rti << finalReport << close;
    // Six buttons: in a narrow window they go on to further lines.
    m_actionRow = new ClaimActionRow(buttons, true);

    // The sections work on the same current copy as the page, so their edits and the page's
    // repaints share one record.
    m_sections = new ClaimDetailSections(current);
    auto *detailsBlock = ClaimPageFrame::detailsBlock(m_sections);

    // The case files' place; the documents section goes here.
    // Below the fold, built in later turns: the case files, then the comments.
    // The case files list of the claim as opened loads once, whenever it is
    // built; a claim reload leaves it as it is.
    const auto documents = [this, owner = CaseFileOwner::of(current->claim())](QWidget *column) {
        // The place is made inside the column the frame passes in, and the documents section is
        // filled into it at once.
        m_documentsPlace = ClaimPageFrame::place(QStringLiteral("documentsPlace"), column);
        setDocumentsSection(new DocumentsSection(owner, m_documentsPlace));
        return m_documentsPlace;
    };
    // The comments read the record showClaim last painted when there is one, else the current
    // copy.
    const auto comments = ClaimPageFrame::comments<TPPClaim>(
        this, m_state, m_comments,
        [this]() -> const TPPClaim & { return m_lastShown ? *m_lastShown : shownClaim(); }, ClaimTypes::tpp);

    // The title is fixed from the claim number at build time and does not follow later reloads.
    m_frame = ClaimPageFrame::build(this, {m_actionRow, detailsBlock}, {documents, comments},
                                    QStringLiteral("Claim Details - ") + current->claim().claim_no, false, false);

    // Every new state of the copy repaints the page. The direct call below paints the current
    // record without waiting for a change.
    current->listen(this, [this](const TPPCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(current->claim());
    return m_frame;
}

QPushButton *TPPClaimDetailScreen::actionButton(const QString &label) const
{
    // There is no row before build has run, so no button is found.
    if (!m_actionRow)
        return nullptr;
    // The first button whose text matches the label exactly is returned, or null when none does.
    for (QPushButton *button : m_actionRow->buttons()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

void TPPClaimDetailScreen::setDocumentsSection(QWidget *section) { ClaimPageFrame::fill(m_documentsPlace, section); }

void TPPClaimDetailScreen::showClaim(const TPPClaim &claim)
{
    // The shared frame paints the claim, updating m_lastShown and the close button, comments and
    // action row together.
    ClaimPageFrame::showClaim(claim, m_lastShown, m_close, m_comments, m_actionRow);
}

void TPPClaimDetailScreen::openLetter(GenerateType type)
{
    // Letters are made from the copy as it is now, with every saved edit.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new GenerateOralReminder134Screen(shownClaim(), type));
}

void TPPClaimDetailScreen::openRti(RtiType type)
{
    // Like the letters, the RTI page starts from the current copy.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new TPPRTIScreen(shownClaim(), type));
}

void TPPClaimDetailScreen::openFinalReport()
{
    // The report starts from the record the screen was opened with, not a refreshed copy.
    FinalReportForm::showDialog(this, new TppCloseClaimForm(m_opened));
}

QCoro::Task<> TPPClaimDetailScreen::showRtiChoiceDialog()
{
    // The screen may be destroyed while the dialog is awaited, so it is checked through this
    // pointer afterwards.
    QPointer<TPPClaimDetailScreen> self(this);
    auto *panel = new ActionDialogPanel(QStringLiteral("Choose the RTI type"));
    panel->setObjectName(QStringLiteral("rtiChoice"));
    const QList<std::pair<QString, RtiType>> kinds{{QStringLiteral("RTO"), RtiType::rto},
                                                   {QStringLiteral("Police"), RtiType::police},
                                                   {QStringLiteral("Hospital"), RtiType::hospital}};
    for (const auto &[label, type] : kinds) {
        QPushButton *button = panel->addAction(label, ActionDialogPanel::Look::accent);
        // The type travels through finish as an int, which is what the check after the await looks
        // for.
        const int kind = static_cast<int>(type);
        connect(button, &QPushButton::clicked, panel, [panel, kind] { panel->finish(kind); });
    }
    DialogOptions options;
    options.barrierDismissible = true;
    const QVariant chosen = co_await ActionDialogPanel::present(this, panel, options);
    // A gone screen, or an answer that is not an int (such as a dismissal through the barrier),
    // opens nothing.
    if (!self || chosen.typeId() != QMetaType::Int)
        co_return;
    openRti(static_cast<RtiType>(chosen.toInt()));
}

QCoro::Task<> TPPClaimDetailScreen::showCloseClaimDialog()
{
    // The holder and claim number are taken before the first suspension, so the close works on
    // this copy even if the state changes later.
    std::shared_ptr<TPPCurrentClaim> holder = m_state->currentClaim();
    const QString claimNumber = holder->claim().claim_no;
    // Not a coroutine itself: the dialog may go (Cancel) while the close runs.
    QPointer<QWidget> page(this);
    // The action captures the holder and a guarded page, not this, so it can outlive the screen
    // and the dialog.
    CloseClaimDialog::CloseAction action = [holder, page](QString comments, QString caseResult) {
        return closeAndLeave(holder, page, std::move(comments), std::move(caseResult));
    };
    // The page's button stays off while the dialog is open and until the
    // close request ends, even if the dialog was cancelled meanwhile.
    auto dialog = CloseClaimDialog::openFrom(this, m_close, claimNumber, CloseClaimRules::tpp(), std::move(action),
                                             [holder] { return holder->claim().case_open; });
    // The dialog gets the close button to keep off and a callback that reads case_open from the
    // holder at the moment it is asked.
    co_await std::move(dialog);
}
