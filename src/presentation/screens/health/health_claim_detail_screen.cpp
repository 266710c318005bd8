/*
 * Builds and runs the page of one open health claim. The state opens a shared current copy of the
 * claim from the claims store, with a loader that reads it again by claim number. build() lays out
 * the action row, the header and the HealthClaimDetailSections cards, hands the documents and
 * comments to ClaimPageFrame to add later, and listens to the copy so each new state is drawn.
 * Closing goes through the claim's editor, so it waits its turn in the copy's write queue. build()
 * and shownClaim() read m_state, so they rely on createState() having set it first.
 */
#include "presentation/screens/health/health_claim_detail_screen.h"

#include "core/utils/logging.h"
#include "data/services/claim_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/screens/reports/generate_oral_reminder134_screen.h"
#include "presentation/screens/shared/claim_page_frame.h"
#include "presentation/screens/shared/claim_store_loader.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/claim/health_documents_section.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace {
// How long the info bar stays up for the appointment-letter notice.
constexpr std::chrono::seconds kMessageDuration{4};

// A flat button tagged with a "variant" property holding the given name; this page passes
// "outlined" or "danger".
QPushButton *actionButton(const QString &text, const char *variant)
{
    auto *button = new QPushButton(text);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

HealthClaimDetailState::HealthClaimDetailState(AppScope &scope, QWidget *screen, const HealthClaim &claim, RowRead read)
    : BaseClaimFormState(screen)
{
    ClaimsCubit &store = scope.holder<ClaimsCubit>();
    // The loader lets the copy read this claim from the store again by its number; `read` is
    // passed through unchanged from the row the page was opened from.
    m_claim = openClaimCopy(store, screen, claim, HealthClaimDetailScreen::storeLoader(store, claim.claim_no),
                            read);
}

HealthCurrentClaim::Loader HealthClaimDetailScreen::storeLoader(ClaimsCubit &store, QString claimNumber)
{
    // Gives the shared store loader the number to pick the claim by and the two store loads it may
    // run: all claims and closed health claims.
    return claimStoreLoader<HealthClaim>(store, std::move(claimNumber),
                                         {&ClaimsCubit::loadAllClaims, &ClaimsCubit::loadClosedHealthClaims},
                                         QStringLiteral("Health"), ClaimPageKind::open);
}

HealthClaimDetailScreen::HealthClaimDetailScreen(AppScope &scope, const HealthClaim &claim, RowRead read, QWidget *parent)
    : BaseClaimForm(parent)
    , m_scope(scope)
    , m_opened(claim)
    , m_openedRead(read)
{
    start();
}

BaseClaimFormState *HealthClaimDetailScreen::createState()
{
    // Kept as the typed state so build() and shownClaim() can reach the current copy; the base
    // form receives the same object as its plain state.
    m_state = new HealthClaimDetailState(m_scope, this, m_opened, m_openedRead);
    return m_state;
}

// Unlike openedClaim(), this follows the live copy, so it carries every saved edit.
const HealthClaim &HealthClaimDetailScreen::shownClaim() const { return m_state->currentClaim()->claim(); }

QWidget *HealthClaimDetailScreen::build()
{
    const std::shared_ptr<HealthCurrentClaim> &current = m_state->currentClaim();

    m_reminder = actionButton(QStringLiteral("Generate Reminder Letter"), "outlined");
    m_appointment = actionButton(QStringLiteral("Generate Appointment Letter"), "outlined");
    m_close = actionButton(QStringLiteral("Close Claim"), "danger");
    connect(m_reminder, &QPushButton::clicked, this, &HealthClaimDetailScreen::openReminderLetter);
    connect(m_appointment, &QPushButton::clicked, this, [this] {
        MessageBar::show(this, QStringLiteral("Appointment letters are not available yet."), MessageKind::info,
                         kMessageDuration);
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        // The empty continuation only ties the dialog coroutine to this page; its result is not
        // used here.
        auto task = showCloseClaimDialog();
        QCoro::connect(std::move(task), this, [] {});
    });
    m_actionRow = new ClaimActionRow({m_reminder, m_appointment, m_close});

    auto *header = new QLabel(QStringLiteral("Claim Details"));
    header->setObjectName(QStringLiteral("claimDetailsHeader"));
    header->setStyleSheet(QStringLiteral("QLabel#claimDetailsHeader { background: #B6E4E1; border-radius: 6px;"
                                         " padding: 10px 16px; }"));
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::Bold).applyTo(header);

    // The cards get the same shared copy as the page, so an edit made in a card and a reload seen
    // here reach both.
    m_sections = new HealthClaimDetailSections(current);
    ContainerStyle::Options whole;
    whole.padding = QMargins(16, 16, 16, 16);
    auto *cards = new ContainerStyle(m_sections, whole);
    // The cards below the fold join later: the box grows downwards.
    m_sections->setAttribute(Qt::WA_StaticContents);
    cards->setAttribute(Qt::WA_StaticContents);

    // Below the fold, built in later turns: the case files, then the comments.
    // The case files of the claim as opened, whenever they are built: a new
    // copy does not reload them.
    const auto documents = [this, owner = CaseFileOwner::of(current->claim())](QWidget *column) {
        m_documents = new HealthDocumentsSection(owner, column);
        return m_documents;
    };
    const auto comments = ClaimPageFrame::comments<HealthClaim>(
        this, m_state, m_comments,
        [this]() -> const HealthClaim & { return m_lastShown ? *m_lastShown : m_state->currentClaim()->claim(); }, ClaimTypes::health);

    m_frame = ClaimPageFrame::build(this, {m_actionRow, header, cards}, {documents, comments},
                                    QStringLiteral("Claim Details - ") + current->claim().claim_no, false, true);

    // Listening starts before the first direct draw, so a state sent after build is not missed;
    // the direct call draws the copy as it is now.
    current->listen(this, [this](const HealthCurrentClaim::State &state) { showClaim(state.claim); });
    showClaim(current->claim());
    return m_frame;
}

void HealthClaimDetailScreen::showClaim(const HealthClaim &claim)
{
    // The frame helper gets m_lastShown together with the close button, the comments and the
    // action row that it updates from this claim.
    ClaimPageFrame::showClaim(claim, m_lastShown, m_close, m_comments, m_actionRow);
}

void HealthClaimDetailScreen::openReminderLetter()
{
    // The letter is made from the copy as it is now, with every saved edit.
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new GenerateOralReminder134Screen(shownClaim(), GenerateType::reminderLetter));
}

QCoro::Task<CloseClaimDialog::Answer> HealthClaimDetailScreen::closeThroughQueue(
    std::shared_ptr<HealthCurrentClaim> holder, QString comments, QString caseResult)
{
    // Built from the holder alone, so the close needs nothing from a page that may already be gone
    // when it runs.
    return HealthClaimEditor(std::move(holder), ClaimLines::health()).close(std::move(comments), std::move(caseResult));
}

QCoro::Task<> HealthClaimDetailScreen::showCloseClaimDialog()
{
    std::shared_ptr<HealthCurrentClaim> holder = m_state->currentClaim();
    // Captures the holder, not this, for the same reason as closeThroughQueue().
    CloseClaimDialog::CloseAction action = [holder](QString comments, QString caseResult) {
        return closeThroughQueue(holder, std::move(comments), std::move(caseResult));
    };
    // The last argument is a getter over the live copy's case_open, so the dialog reads the case
    // state when it asks, not when it was opened.
    return CloseClaimDialog::openFrom(this, m_close, holder->claim().claim_no, CloseClaimRules::health(),
                                      std::move(action), [holder] { return holder->claim().case_open; });
}
