#pragma once

#include "core/enums/claim_types.h"
#include "presentation/cubits/claims/claim_copies.h"
#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/cubits/claims/claims_cubit.h"
#include "presentation/cubits/claims/current_claim.h"
#include "presentation/navigation/app_scope.h"
#include "presentation/screens/shared/claim_store_loader.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "presentation/widgets/common/staged_parts.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SharedLayout;

// What a line of business makes of its closed claim's page.
struct ClosedClaimRules {
    ClaimTypes line = ClaimTypes::health;
    // Followed by the claim number.
    QString titlePrefix;
    bool isMotor = false;
    bool isHealth = false;
    // "Reopen Claim" leads with an open-in-new icon.
    bool reopenIcon = false;
    // Case results in lower case and their colours; any other result is grey.
    QList<std::pair<QString, QColor>> resultColours;

    QColor colourOf(const QString &caseResult) const;

    static ClosedClaimRules health();
    static ClosedClaimRules motor();
    static ClosedClaimRules tpp();
};

// How the claim was closed, as stored.
struct CloseDetails {
    QString comment;
    QString result;
    QString date;

    template <typename Claim>
    static CloseDetails of(const Claim &claim)
    {
        return {claim.case_close__comments, claim.case_result, claim.case_close_date};
    }
    bool operator==(const CloseDetails &) const = default;
};

// The page of one closed claim, the same for the three lines: "Reopen
// Claim", the close details, then the line's cards, documents and comments.
// The cards edit one current copy of the claim that never reloads, except
// that a stale copy (after a reassignment, a reopen, a write of unknown
// outcome) is read again by its number from the line's open list, then its
// closed list. The reopen goes through the same copy and leaves it stale,
// so no later write from this page sends the closed state before the claim
// has been read again.
class ClosedClaimDetailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kNoComment = "No close comment available";

    ClosedClaimDetailScreen(AppScope &scope, ClosedClaimRules rules, QString claimNumber, QWidget *parent = nullptr);

    // The close comment to show: what follows the first "//" (untrimmed,
    // later "//" kept); a comment without one unchanged.
    static QString parseCaseCloseComments(const QString &text);

    AppScope &scope() const { return m_scope; }
    const ClosedClaimRules &rules() const { return m_rules; }
    const QString &claimNumber() const { return m_claimNumber; }
    SharedLayout *frame() const { return m_frame; }
    QPushButton *reopenButton() const { return m_reopenButton; }
    QLabel *closeCommentText() const { return m_comment; }
    QLabel *caseResultText() const { return m_result; }
    QLabel *closeDateText() const { return m_date; }
    TextController &reopenComment() { return m_reopenComment; }

    // Opens the reopen dialog; true after a reopen.
    QCoro::Task<bool> showReopenDialog();

protected:
    // What a line's page is made of: the current copy and the parts shown from it.
    template <typename Record, typename Sections, typename Documents>
    struct LineParts {
        std::shared_ptr<CurrentClaim<Record>> claim;
        Sections *sections = nullptr;
        Documents *documents = nullptr;
        ClaimDetailsCommentSection *comments = nullptr;
    };

    // Builds and places into `parts` the line's cards, documents and comments
    // on a copy of the opening record (of a read that left at `read`) that
    // never reloads, except that a stale copy is read again where `lookup`
    // says. Every new copy redraws the close details and the comments. The
    // documents and comments are made in their turns, below the cards.
    template <typename Sections, typename Documents, typename Record>
    void buildLineParts(LineParts<Record, Sections, Documents> &parts, const Record &claim,
                        ClaimStoreLookup<Record> lookup, RowRead read = {})
    {
        ClaimsCubit &store = m_scope.holder<ClaimsCubit>();
        // The store's live copy of the claim when there is one.
        parts.claim = store.copies().copyFor(ClaimPageKind::closed, claim, this,
                                             claimStoreLoader<Record>(store, m_claimNumber, lookup,
                                                                      toString(m_rules.line), ClaimPageKind::closed),
                                             read);
        QPointer<ClosedClaimDetailScreen> page(this);
        parts.claim->onReloadFailed([page](const QString &error) {
            if (page)
                page->reportReloadFailure(error);
        });
        std::shared_ptr<CurrentClaim<Record>> holder = parts.claim;
        // Strong: a reopen the user confirmed still goes out if the page goes.
        m_reopen = [holder, line = m_rules.line](QString comment, ClaimService::StillShown stillShown,
                                                  ClaimService::RouteReplacer replaceRoute) {
            return ClaimEditor<Record>::reopen(holder, line, std::move(comment), std::move(stillShown),
                                               std::move(replaceRoute));
        };
        parts.sections = new Sections(parts.claim);
        auto lastShown = std::make_shared<std::optional<Record>>();
        // The case files of the opening record; the comments of the copy shown
        // when they are made.
        PartMaker documents = [&parts, claim](QWidget *column) {
            parts.documents = new Documents(claim, column);
            return parts.documents;
        };
        PartMaker comments = [&parts, lastShown, claim, line = m_rules.line](QWidget *column) {
            parts.comments = new ClaimDetailsCommentSection(lastShown->value_or(claim), std::nullopt, line, column);
            return parts.comments;
        };
        setSections(parts.sections, std::move(documents), std::move(comments));
        auto show = [this, &parts, lastShown](const Record &record) {
            if (*lastShown && **lastShown == record)
                return;
            *lastShown = record;
            showCloseDetails(CloseDetails::of(record));
            if (parts.comments)
                parts.comments->setClaim(record);
        };
        parts.claim->listen(this, [show](const typename CurrentClaim<Record>::State &state) { show(state.claim); });
        show(parts.claim->claim());
    }

    // Makes a lower part inside the widget of the page's column.
    using PartMaker = StagedParts::MakerInside;
    // The line's parts, in page order, once at construction: the cards at
    // once, the documents and comments made in later turns.
    void setSections(QWidget *cards, PartMaker documents, PartMaker comments);
    void showCloseDetails(const CloseDetails &details);
    // Tells the user a reload of a stale copy failed.
    void reportReloadFailure(const QString &error);

private:
    AppScope &m_scope;
    ClosedClaimRules m_rules;
    QString m_claimNumber;
    TextController m_reopenComment;
    SharedLayout *m_frame = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPushButton *m_reopenButton = nullptr;
    // The reopen through the copy's write queue, once the line's parts are built.
    ReopenClaimDialog::ReopenAction m_reopen;
    QLabel *m_comment = nullptr;
    QLabel *m_result = nullptr;
    QWidget *m_resultBox = nullptr;
    QLabel *m_date = nullptr;
    bool m_reopening = false;
};
