#pragma once

#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/widgets/claim/claim_hospitals_panel.h"

#include <memory>

namespace claim_hospital_writes {

inline HospitalWriteResult resultOf(const ClaimEditOutcome &outcome)
{
    using Kind = HospitalWriteResult::Kind;
    switch (outcome.kind) {
    case ClaimEditOutcome::Kind::accepted: return {Kind::accepted, {}};
    case ClaimEditOutcome::Kind::noToken: return {Kind::noToken, outcome.message};
    case ClaimEditOutcome::Kind::listChanged: return {Kind::listChanged, outcome.message};
    case ClaimEditOutcome::Kind::validation: return {Kind::validation, outcome.message};
    case ClaimEditOutcome::Kind::unknown: return {Kind::unknown, outcome.message};
    case ClaimEditOutcome::Kind::refused:
    case ClaimEditOutcome::Kind::badInput:
    case ClaimEditOutcome::Kind::notSent: break;
    }
    return {Kind::refused, outcome.message};
}

// The task by value: the panel may be gone before it ends.
inline QCoro::Task<HospitalWriteResult> resultOf(QCoro::Task<ClaimEditOutcome> writing)
{
    const ClaimEditOutcome outcome = co_await std::move(writing);
    co_return resultOf(outcome);
}

} // namespace claim_hospital_writes

// The panel's writers through the page's claim editor, and the reload after
// an accepted edit as the line's rules say.
template <typename Record>
ClaimHospitalsPanel::Writers hospitalWriters(ClaimEditor<Record> editor)
{
    ClaimHospitalsPanel::Writers writers;
    writers.add = [editor](Json row) { return claim_hospital_writes::resultOf(editor.addHospital(std::move(row))); };
    writers.edit = [editor](int index, Json rowAsDrawn, Json edited) {
        return claim_hospital_writes::resultOf(editor.editHospital(index, std::move(rowAsDrawn), std::move(edited)));
    };
    writers.reload = [editor] { return editor.reloadAfterReport(ClaimWrite::hospitalEdit); };
    return writers;
}

// Binds `panel` to the page's current claim: its cards follow each new copy
// and its writes go through the editor.
template <typename Record>
void bindHospitals(ClaimHospitalsPanel *panel, ClaimEditor<Record> editor)
{
    const std::shared_ptr<CurrentClaim<Record>> holder = editor.holder();
    panel->setWriters(hospitalWriters(std::move(editor)));
    holder->listen(panel, [panel](const typename CurrentClaim<Record>::State &state) {
        panel->setRows(state.claim.hospitals);
    });
    panel->setRows(holder->claim().hospitals);
}
