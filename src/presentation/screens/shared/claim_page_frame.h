#pragma once

#include "presentation/widgets/claim/claim_action_row.h"
#include "presentation/widgets/claim/close_claim_dialog.h"
#include "presentation/widgets/claim/comments_section.h"
#include "presentation/widgets/common/staged_parts.h"
#include "presentation/widgets/forms/base_claim_form.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QToolButton;
class QWidget;
class SharedLayout;

// The frame the open-claim pages share: their parts in one scrolling
// column inside the line's screen frame, and the places that other panels
// fill later.
struct ClaimPageFrame {
    // Makes a lower part of a page inside the widget of the page's column.
    using PartMaker = StagedParts::MakerInside;
    // The frame of `screen`'s page, made its child: the `top` parts show at
    // once; the parts `later` makes are built and join the column in later
    // turns, below the fold.
    static SharedLayout *build(QWidget *screen, const QList<QWidget *> &top, const QList<PartMaker> &later,
                               const QString &title, bool isMotor, bool isHealth);
    // The comments part of an open-claim page for `later`: built in its turn
    // into `slot` from the copy `shown` gives then; the investigators `state`
    // finds later reach it once it is built.
    template <typename Record>
    static PartMaker comments(QWidget *page, BaseClaimFormState *state, ClaimDetailsCommentSection *&slot,
                              std::function<const Record &()> shown, ClaimTypes type)
    {
        QObject::connect(state, &BaseClaimFormState::investigatorsChanged, page, [state, &slot] {
            if (slot)
                slot->setInvestigators(state->investigators());
        });
        return [state, &slot, shown = std::move(shown), type](QWidget *column) {
            slot = new ClaimDetailsCommentSection(shown(), state->investigators(), type, column);
            return slot;
        };
    }
    // An empty place named `name` that takes one panel.
    static QWidget *place(const QString &name, QWidget *parent = nullptr);
    // Puts `panel` into the place, replacing (and deleting) the one before.
    static void fill(QWidget *place, QWidget *panel);
    // An action of the OD and TPP pages' row: a document icon on orange, or
    // a close icon on red.
    static QPushButton *actionButton(const QString &text, bool closes);
    // The "Claim Details" header on teal above the page's cards.
    static QWidget *detailsBlock(QWidget *sections);

    // A titled card of a claim page's cards, with an optional action at the
    // title's right. Health and TPP draw it in their own sizes and colour.
    struct CardLook {
        int spacing = 12;
        bool largeTitle = true; // 20 point large title, else 18 point medium
        std::optional<qreal> borderRadius;
        std::optional<QColor> color;
    };
    static QWidget *card(const QString &title, QWidget *content, QToolButton *headerAction, const CardLook &look);

    // A new copy of the page's claim: the close button follows whether the
    // claim is open; the comments and the action row take only a copy that
    // differs from the one they show.
    template <typename Record>
    static void showClaim(const Record &claim, std::optional<Record> &lastShown, QPushButton *close,
                          ClaimDetailsCommentSection *comments, ClaimActionRow *actionRow)
    {
        CloseClaimDialog::enableCloseButton(close, claim.case_open);
        if (lastShown && *lastShown == claim)
            return;
        lastShown = claim;
        // Comments still to be built start from `lastShown`.
        if (comments)
            comments->setClaim(claim);
        // Each new copy asks again whether the user may close claims.
        if (actionRow->isVisible())
            actionRow->recheck();
    }
};
