/*
 * Keeps one entry per claim copy, keyed by record type, claim number and page kind, and counts the
 * pages that show each copy through their destroyed signals. Each entry holds the copy weakly,
 * plus a strong reference while it must be kept; review takes or drops that reference, and the
 * drop always runs later from the event loop. A write that leaves a copy stale marks the other
 * page kind's copy stale too. Starting copies and write effects are passed to the claim store only
 * while it still exists.
 */
#include "presentation/cubits/claims/claim_copies.h"

#include "presentation/cubits/claims/claims_cubit.h"

#include <QTimer>

#include <algorithm>

ClaimCopies::ClaimCopies(ClaimsCubit &store, QObject *parent)
    : QObject(parent)
    , m_store(&store)
{
}

ClaimCopies::~ClaimCopies() = default;

int ClaimCopies::liveCount() const
{
    int live = 0;
    // Entries are erased only in release, so an entry whose copy has already expired may still be
    // in the map and is not counted here.
    for (const auto &[key, entry] : m_entries)
        live += entry.copy.expired() ? 0 : 1;
    return live;
}

ClaimCopies::Key ClaimCopies::siblingOf(const Key &key) const
{
    return {key.type, key.claimNumber, key.kind == ClaimPageKind::open ? ClaimPageKind::closed : ClaimPageKind::open};
}

std::shared_ptr<current_claim_detail::WriteLane> ClaimCopies::laneFor(const Key &key)
{
    // The lane key leaves out the page kind, so the open and the closed copy of one claim share a
    // lane. The slot is weak, so the lane ends with the last copy that holds it, and the next copy
    // makes a new one.
    std::weak_ptr<current_claim_detail::WriteLane> &slot = m_lanes[{key.type, key.claimNumber}];
    std::shared_ptr<current_claim_detail::WriteLane> lane = slot.lock();
    if (!lane) {
        lane = std::make_shared<current_claim_detail::WriteLane>();
        slot = lane;
    }
    return lane;
}

void ClaimCopies::track(const Key &key, Entry entry, QObject *page)
{
    // This replaces any entry left for the key by an expired copy, so the page count starts again
    // from zero.
    m_entries[key] = std::move(entry);
    // The other page's copy of this claim is stale: so is this one.
    if (auto sibling = m_entries.find(siblingOf(key)); sibling != m_entries.end() && sibling->second.isStale())
        m_entries[key].markStale();
    addPage(key, page);
    review(key);
}

void ClaimCopies::addPage(const Key &key, QObject *page)
{
    if (!page)
        return;
    ++m_entries[key].pages;
    // One destroyed connection is made per page, so each page decrements the count once.
    connect(page, &QObject::destroyed, this, [this, key] { pageLeft(key); });
}

void ClaimCopies::pageLeft(const Key &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    Entry &entry = found->second;
    entry.pages = std::max(0, entry.pages - 1);
    // No page reads the stale copy again any more: the store does, which
    // reloads its list too.
    if (entry.pages == 0 && entry.isStale())
        reloadLater(key);
    review(key);
}

void ClaimCopies::reloadLater(const Key &key)
{
    // From the event loop: a root that goes with its pages starts nothing.
    QTimer::singleShot(0, this, [this, key] {
        auto found = m_entries.find(key);
        if (found != m_entries.end() && found->second.pages == 0 && found->second.isStale())
            found->second.reload();
    });
}

void ClaimCopies::leftStale(const Key &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    if (auto sibling = m_entries.find(siblingOf(key)); sibling != m_entries.end())
        sibling->second.markStale();
    // A page that shows the copy reads it again itself.
    if (found->second.pages == 0)
        reloadLater(key);
    review(key);
}

void ClaimCopies::review(const Key &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    Entry &entry = found->second;
    if (entry.mustBeKept()) {
        // If the copy has already expired, the lock gives nothing and kept stays empty.
        if (!entry.kept)
            entry.kept = entry.copy.lock();
        return;
    }
    releaseLater(key);
}

void ClaimCopies::releaseLater(const Key &key)
{
    QTimer::singleShot(0, this, [this, key] { release(key); });
}

void ClaimCopies::release(const Key &key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    if (found->second.mustBeKept())
        return;
    // May end the copy; nothing of it runs now.
    std::shared_ptr<void> kept = std::move(found->second.kept);
    kept.reset();
    found = m_entries.find(key);
    // The entry is erased only once nothing else holds the copy. While a page still holds it, the
    // entry stays, so later pages can find it.
    if (found != m_entries.end() && found->second.copy.expired())
        m_entries.erase(found);
    // The lane's entry is dropped once no copy holds the lane any more.
    if (auto lane = m_lanes.find({key.type, key.claimNumber}); lane != m_lanes.end() && lane->second.expired())
        m_lanes.erase(lane);
}

namespace {
template <typename Record>
StartingCopy<Record> startingCopyIn(const QPointer<ClaimsCubit> &store, ClaimPageKind kind, const Record &opened,
                                    RowRead read)
{
    // Without a store, the opened row is used as it is and is not read again first.
    if (!store)
        return {opened, false};
    return store->startingCopy(opened, kind == ClaimPageKind::closed, read);
}
} // namespace

StartingCopy<HealthClaim> ClaimCopies::startingCopy(ClaimPageKind kind, const HealthClaim &opened, RowRead read) const
{
    return startingCopyIn(m_store, kind, opened, read);
}

StartingCopy<MotorClaim> ClaimCopies::startingCopy(ClaimPageKind kind, const MotorClaim &opened, RowRead read) const
{
    return startingCopyIn(m_store, kind, opened, read);
}

StartingCopy<TPPClaim> ClaimCopies::startingCopy(ClaimPageKind kind, const TPPClaim &opened, RowRead read) const
{
    return startingCopyIn(m_store, kind, opened, read);
}

void ClaimCopies::takeWrite(const HealthClaim &claim, ClaimWriteEffect effect)
{
    // Once the store is gone, the write's effect is dropped.
    if (m_store)
        m_store->takeWrite(claim, effect);
}

void ClaimCopies::takeWrite(const MotorClaim &claim, ClaimWriteEffect effect)
{
    if (m_store)
        m_store->takeWrite(claim, effect);
}

void ClaimCopies::takeWrite(const TPPClaim &claim, ClaimWriteEffect effect)
{
    if (m_store)
        m_store->takeWrite(claim, effect);
}
