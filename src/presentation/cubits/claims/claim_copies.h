#pragma once

#include "data/models/health_claim.h"
#include "data/models/mact_claim.h"
#include "data/models/od_claim.h"
#include "presentation/cubits/claims/current_claim.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <typeindex>
#include <typeinfo>

class ClaimsCubit;

// What a page's write did to a claim, as the store takes it.
enum class ClaimWriteEffect {
    record,   // accepted: the written record replaces the listed one
    closed,   // an accepted close: the claim leaves the open list
    reopened, // an accepted reopen: the claim leaves the closed list
    stale,    // nobody knows what the backend holds now: read it again first
    // A close or reopen nobody knows the outcome of: the claim may be in
    // either list of its line, so both are read again.
    unknownMove,
};

// When the read that showed a row left, in the claim store's one order of
// reads and writes (ClaimsCubit::readLeaves); 0 for a row of the store's own
// lists, whose reads the store orders itself.
struct RowRead {
    quint64 at = 0;
};

// Where a page opened from a list row starts: the store's current copy of
// the claim, and whether it must be read again before its first write.
template <typename Record>
struct StartingCopy {
    Record claim;
    bool readFirst = false;
};


// Which page edits a copy: an open claim's page reloads after its edits, a
// closed claim's page only a stale copy.
enum class ClaimPageKind { open, closed };

// The current copy of each claim a page edits, kept beside the claim store
// of one root, so that a copy outlives the page that shows it:
// - a page opened for a claim whose copy still lives gets that copy, and so
//   joins its write queue and its stale mark (the open and the closed page of
//   one claim keep copies of their own, on one write queue);
// - a copy is held while a write on it is queued or running, while it
//   reloads and while it is stale; otherwise only the pages that show it
//   hold it;
// - every write's result reaches the store: an accepted write puts the
//   copy into the store's lists, a close or reopen moves the claim out of
//   the list it left, and any other change the copy cannot take in marks the
//   claim to be read again there; a write that leaves the copy stale has it
//   read again through the store once no page shows it;
// - a new copy starts from the newest read of the claim: the store's
//   current copy, or the row it was opened from when that row's read (the
//   Team screen's) left after the store's list and after the claim's last
//   write; it is stale where the store cannot vouch for it.
class ClaimCopies : public QObject {
    Q_OBJECT
public:
    explicit ClaimCopies(ClaimsCubit &store, QObject *parent = nullptr);
    ~ClaimCopies() override;

    // The live copy of `opened`'s claim for a page of this kind, else a new
    // one made from `opened` (a row of a read that left at `read`) that
    // reloads with `loader`. `page` shows it until it is destroyed.
    template <typename Record>
    std::shared_ptr<CurrentClaim<Record>> copyFor(ClaimPageKind kind, const Record &opened, QObject *page,
                                                  typename CurrentClaim<Record>::Loader loader, RowRead read = {});

    // Whether a page of this kind shows the copy of the claim now.
    template <typename Record>
    bool isShown(ClaimPageKind kind, const QString &claimNumber) const
    {
        const auto found = m_entries.find(Key{std::type_index(typeid(Record)), claimNumber, kind});
        return found != m_entries.end() && found->second.pages > 0;
    }

    // How many copies live (tests).
    int liveCount() const;

private:
    struct Key {
        std::type_index type;
        QString claimNumber;
        ClaimPageKind kind;
        bool operator<(const Key &other) const
        {
            return std::tie(type, claimNumber, kind) < std::tie(other.type, other.claimNumber, other.kind);
        }
    };
    // One copy, seen through what the store needs of it whatever its record.
    struct Entry {
        std::weak_ptr<void> copy;
        // Set while the copy must outlive its pages.
        std::shared_ptr<void> kept;
        int pages = 0;
        std::function<bool()> mustBeKept; // a write queued or running, a reload, a stale copy
        std::function<bool()> isStale;
        std::function<void()> markStale;
        std::function<void()> reload;
    };

    Key siblingOf(const Key &key) const;
    std::shared_ptr<current_claim_detail::WriteLane> laneFor(const Key &key);
    void track(const Key &key, Entry entry, QObject *page);
    void addPage(const Key &key, QObject *page);
    void pageLeft(const Key &key);
    // After a write that left the copy stale.
    void leftStale(const Key &key);
    // Reads a stale copy that no page shows again through the store.
    void reloadLater(const Key &key);
    // Keeps a copy that must be kept at once; lets one go later, from the
    // event loop (never inside the copy's own call).
    void review(const Key &key);
    void releaseLater(const Key &key);
    void release(const Key &key);
    // Tells the store what a write did to the claim: an accepted write's
    // record goes into its lists, a close or reopen moves the claim, any
    // other change it cannot take in marks the claim to be read again.
    template <typename Record>
    void tellStore(const Record &copy, const ClaimWriteOutcome<Record> &outcome, bool stale);
    StartingCopy<HealthClaim> startingCopy(ClaimPageKind kind, const HealthClaim &opened, RowRead read) const;
    StartingCopy<MotorClaim> startingCopy(ClaimPageKind kind, const MotorClaim &opened, RowRead read) const;
    StartingCopy<TPPClaim> startingCopy(ClaimPageKind kind, const TPPClaim &opened, RowRead read) const;
    void takeWrite(const HealthClaim &claim, ClaimWriteEffect effect);
    void takeWrite(const MotorClaim &claim, ClaimWriteEffect effect);
    void takeWrite(const TPPClaim &claim, ClaimWriteEffect effect);

    QPointer<ClaimsCubit> m_store;
    std::map<Key, Entry> m_entries;
    std::map<std::pair<std::type_index, QString>, std::weak_ptr<current_claim_detail::WriteLane>> m_lanes;
};

template <typename Record>
std::shared_ptr<CurrentClaim<Record>> ClaimCopies::copyFor(ClaimPageKind kind, const Record &opened, QObject *page,
                                                           typename CurrentClaim<Record>::Loader loader, RowRead read)
{
    using Holder = CurrentClaim<Record>;
    const Key key{std::type_index(typeid(Record)), opened.claim_no, kind};
    if (auto found = m_entries.find(key); found != m_entries.end()) {
        if (auto live = std::static_pointer_cast<Holder>(found->second.copy.lock())) {
            addPage(key, page);
            return live;
        }
    }
    // A row may be older than the store's copy of its claim, or newer: the
    // page starts from the newest read, read again first where the store
    // cannot vouch for it.
    const StartingCopy<Record> start = startingCopy(kind, opened, read);
    std::shared_ptr<Holder> holder =
        kind == ClaimPageKind::closed ? Holder::createReloadingWhenStale(start.claim, std::move(loader), laneFor(key))
                                      : Holder::create(start.claim, std::move(loader), laneFor(key));
    if (start.readFirst)
        holder->markStale();
    std::weak_ptr<Holder> weak = holder;
    Entry entry;
    entry.copy = holder;
    entry.mustBeKept = [weak] {
        auto copy = weak.lock();
        return copy && (copy->state().pendingWrites > 0 || copy->state().reloading || copy->state().stale);
    };
    entry.isStale = [weak] {
        auto copy = weak.lock();
        return copy && copy->state().stale;
    };
    entry.markStale = [weak] {
        if (auto copy = weak.lock())
            copy->markStale();
    };
    entry.reload = [weak] {
        if (auto copy = weak.lock())
            copy->reload();
    };
    QPointer<ClaimCopies> self(this);
    holder->onWriteSettled([self, key, weak](const typename Holder::Outcome &outcome) {
        auto copy = weak.lock();
        if (!self || !copy)
            return;
        self->tellStore(copy->claim(), outcome, copy->state().stale);
        if (copy->state().stale)
            self->leftStale(key);
    });
    QObject::connect(holder.get(), &CubitBase::stateChanged, this, [this, key] { review(key); });
    track(key, std::move(entry), page);
    return holder;
}

template <typename Record>
void ClaimCopies::tellStore(const Record &copy, const ClaimWriteOutcome<Record> &outcome, bool stale)
{
    using Outcome = ClaimWriteOutcome<Record>;
    using Effect = ClaimWriteEffect;
    // The application is going: nothing reads the claim again.
    if (outcome.endedAtQuit)
        return;
    if (outcome.kind == Outcome::Kind::unknown) {
        takeWrite(copy, outcome.move == Outcome::Move::none ? Effect::stale : Effect::unknownMove);
        return;
    }
    if (!outcome.isAccepted())
        return;
    if (outcome.move == Outcome::Move::closed)
        takeWrite(copy, Effect::closed);
    else if (outcome.move == Outcome::Move::reopened)
        takeWrite(copy, Effect::reopened);
    else if (outcome.leavesStale)
        takeWrite(copy, Effect::stale);
    // A stale copy's record is not what the backend holds.
    else if (outcome.record && !stale)
        takeWrite(copy, Effect::record);
}
