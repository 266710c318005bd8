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
//   copy into the store's list; a write that leaves the copy stale (an
//   outcome nobody knows, a close, a reopen, an assignment) has the copy read
//   again through the store once no page shows it, which reloads the list.
class ClaimCopies : public QObject {
    Q_OBJECT
public:
    explicit ClaimCopies(ClaimsCubit &store, QObject *parent = nullptr);
    ~ClaimCopies() override;

    // The live copy of `opened`'s claim for a page of this kind, else a new
    // one made from `opened` that reloads with `loader`. `page` shows it
    // until it is destroyed.
    template <typename Record>
    std::shared_ptr<CurrentClaim<Record>> copyFor(ClaimPageKind kind, const Record &opened, QObject *page,
                                                  typename CurrentClaim<Record>::Loader loader);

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
    // Puts an accepted write's copy into the store's list.
    void putIntoStore(const HealthClaim &claim);
    void putIntoStore(const MotorClaim &claim);
    void putIntoStore(const TPPClaim &claim);

    QPointer<ClaimsCubit> m_store;
    std::map<Key, Entry> m_entries;
    std::map<std::pair<std::type_index, QString>, std::weak_ptr<current_claim_detail::WriteLane>> m_lanes;
};

template <typename Record>
std::shared_ptr<CurrentClaim<Record>> ClaimCopies::copyFor(ClaimPageKind kind, const Record &opened, QObject *page,
                                                           typename CurrentClaim<Record>::Loader loader)
{
    using Holder = CurrentClaim<Record>;
    const Key key{std::type_index(typeid(Record)), opened.claim_no, kind};
    if (auto found = m_entries.find(key); found != m_entries.end()) {
        if (auto live = std::static_pointer_cast<Holder>(found->second.copy.lock())) {
            addPage(key, page);
            return live;
        }
    }
    std::shared_ptr<Holder> holder = kind == ClaimPageKind::closed
                                         ? Holder::createReloadingWhenStale(opened, std::move(loader), laneFor(key))
                                         : Holder::create(opened, std::move(loader), laneFor(key));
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
        if (copy->state().stale)
            self->leftStale(key);
        else if (outcome.isAccepted() && outcome.record)
            self->putIntoStore(copy->claim());
    });
    QObject::connect(holder.get(), &CubitBase::stateChanged, this, [this, key] { review(key); });
    track(key, std::move(entry), page);
    return holder;
}
