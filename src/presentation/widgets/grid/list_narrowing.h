#pragma once

#include "data/models/release_off_thread.h"
#include "data/services/read_off_thread.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Searches a list big enough to hold the window on a worker: making every
// row's searched fields at the first keystroke, and testing them at each,
// would hold it for a tenth of a second at 50,000 rows. The GUI thread only
// takes which rows pass and what the screen counts of them. One narrowing
// runs at a time, also past a cancel: a worker's job cannot be stopped, so
// the next starts only once it has ended. The newest choice wins: a result
// the user has chosen past, or one for a list the grid no longer shows, is
// dropped and the rows are narrowed again by what is chosen then. A choice without a search
// reads only the rows' values, cheap enough for the GUI thread.
template <typename Choice, typename Extra>
class ListNarrowing : public QObject {
public:
    struct Made {
        QList<qsizetype> shown;
        Extra extra;
    };
    // Runs on a worker over the grid's rows, which the GUI thread shows
    // (and fills the texts of) meanwhile: it reads them through const
    // access only, and their searched fields from `search` (one entry per
    // row; empty unless `searches` says the choice needs them).
    using Make = std::function<Made(const QList<ClaimGridRow> &rows, const QList<QStringList> &search,
                                    const Choice &choice)>;

    // `choice` reads what the screen has chosen now; `taken` runs with the
    // rows that pass it, `failed` with the reason they could not be found.
    ListNarrowing(ClaimsGridDataSource *source, std::function<Choice()> choice,
                  std::function<bool(const Choice &)> searches, Make make, std::function<void(Made)> taken,
                  std::function<void(const QString &)> failed, QObject *parent)
        : QObject(parent)
        , m_source(source)
        , m_choice(std::move(choice))
        , m_searches(std::move(searches))
        , m_make(std::move(make))
        , m_taken(std::move(taken))
        , m_failed(std::move(failed))
    {
    }

    // Narrows the grid's rows by what is chosen now.
    void start()
    {
        m_wanted = true;
        if (!m_running)
            run();
    }
    // The rows were narrowed at once: a narrowing still running is dropped
    // (its worker still ends before another starts).
    void cancel()
    {
        m_wanted = false;
        ++m_runs;
    }
    // Another list is coming, narrowed as it is taken: the searched fields
    // made for this one go too.
    void reset()
    {
        cancel();
        if (m_search)
            releaseOffThread(std::exchange(m_search, {}));
    }
    // Whether the rows shown are not yet narrowed by the latest choice.
    bool isNarrowing() const { return m_wanted; }

private:
    struct Job {
        Make make;
        // Shared with the grid: read through const access only.
        QList<ClaimGridRow> rows;
        Choice choice;
        bool searches = false;
        std::shared_ptr<const QList<QStringList>> search;
        quint64 rowsGeneration = 0;
    };
    struct Result {
        Made made;
        Choice choice;
        std::shared_ptr<const QList<QStringList>> search;
        quint64 rowsGeneration = 0;
    };

    void run()
    {
        m_running = true;
        const quint64 current = ++m_runs;
        Job job{m_make, m_source->rows(), m_choice(), false, nullptr, m_source->rowsGeneration()};
        job.searches = m_searches(job.choice);
        if (m_search && m_searchFor == job.rowsGeneration)
            job.search = m_search;
        else if (m_search)
            // Made for a list no longer shown.
            releaseOffThread(std::exchange(m_search, {}));
        auto read = [](Job job) {
            const QList<ClaimGridRow> &rows = job.rows;
            // Made once per list, at its first search, and kept for the next keystrokes.
            if (job.searches && !job.search)
                job.search = std::make_shared<const QList<QStringList>>(ClaimGridRow::searchTextsOf(rows));
            static const QList<QStringList> none;
            Result result;
            result.made = job.make(rows, job.search ? *job.search : none, job.choice);
            result.choice = std::move(job.choice);
            result.search = std::move(job.search);
            result.rowsGeneration = job.rowsGeneration;
            return result;
        };
        auto done = [this, current](std::optional<Result> result, const QString &failure) {
            m_running = false;
            // Dropped by `cancel`; its searched fields are freed where they were made.
            if (current != m_runs) {
                if (result)
                    releaseOffThread(std::move(*result));
                // A choice made since waited for this worker to end.
                if (m_wanted)
                    run();
                return;
            }
            if (!result) {
                m_wanted = false;
                m_failed(failure);
                return;
            }
            const bool sameRows = result->rowsGeneration == m_source->rowsGeneration();
            if (sameRows && result->search && !m_search) {
                m_search = std::exchange(result->search, {});
                m_searchFor = result->rowsGeneration;
            }
            if (result->search && result->search != m_search)
                releaseOffThread(std::exchange(result->search, {}));
            if (!sameRows || !(result->choice == m_choice())) {
                run();
                return;
            }
            m_wanted = false;
            m_taken(std::move(result->made));
        };
        readOffThread(this, std::move(read), std::move(job), std::move(done));
    }

    ClaimsGridDataSource *m_source;
    std::function<Choice()> m_choice;
    std::function<bool(const Choice &)> m_searches;
    Make m_make;
    std::function<void(Made)> m_taken;
    std::function<void(const QString &)> m_failed;
    bool m_wanted = false;
    // A worker is at it (also one whose result is dropped).
    bool m_running = false;
    quint64 m_runs = 0;
    // The searched fields of the rows shown, once a search made them.
    std::shared_ptr<const QList<QStringList>> m_search;
    quint64 m_searchFor = 0;
};
