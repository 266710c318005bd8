#pragma once

#include "data/models/release_off_thread.h"
#include "data/services/read_off_thread.h"
#include "presentation/cubits/claims/claims_state.h"
#include "presentation/widgets/grid/claims_grid_data_source.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

// Makes a claims list big enough to hold the window ready on a worker for
// one grid: the rows, what passes the screen's choice (search, menus,
// filters) and the match with the rows shown now. The GUI thread only takes
// the result. Only the latest list is taken; one that the user narrowed or
// sorted meanwhile is made ready again by what is chosen then.
template <typename Choice, typename Extra>
class ListPreparation : public QObject {
public:
    // From this many claims: below it, the worker's round trip would only
    // delay a list the GUI thread builds within a frame.
    static constexpr qsizetype kFrom = ClaimsGridDataSource::kOffThreadFrom;

    // What the worker makes of a list under a choice: its rows, the ones
    // shown, and what else the screen shows of them (menus, counts).
    struct Made {
        QList<ClaimGridRow> rows;
        QList<qsizetype> shown;
        Extra extra;
    };
    using Make = std::function<Made(const ClaimsLoaded &, const Choice &)>;
    struct Ready {
        ClaimsLoaded loaded;
        QList<qsizetype> shown;
        Extra extra;
    };

    // `choice` reads what the screen has chosen now; `taken` runs once the
    // grid holds a list's rows, `failed` with the reason a list could not
    // be made ready.
    ListPreparation(ClaimsGridDataSource *source, std::function<Choice()> choice,
                    std::function<void(Ready)> taken, std::function<void(const QString &)> failed,
                    QObject *parent)
        : QObject(parent)
        , m_source(source)
        , m_choice(std::move(choice))
        , m_taken(std::move(taken))
        , m_failed(std::move(failed))
    {
    }

    void start(ClaimsLoaded state, Make make)
    {
        m_preparing = std::move(state);
        m_make = std::move(make);
        prepare();
    }
    // A list taken at once ends any still being made ready.
    void cancel()
    {
        m_preparing.reset();
        ++m_preparations;
    }
    // The list being made ready, if any.
    const std::optional<ClaimsLoaded> &preparing() const { return m_preparing; }

    // Hands a screen's old records to a worker to free: the old rows may
    // have been all that held them besides it.
    static void replace(ClaimsLoaded &held, ClaimsLoaded next)
    {
        releaseOffThread(std::exchange(held, std::move(next)));
    }

private:
    struct Job {
        Make make;
        ClaimsLoaded loaded;
        Choice choice;
        ClaimsGridDataSource::Basis basis;
        quint64 preparation = 0;
    };
    struct Result {
        Ready ready;
        Choice choice;
        ClaimsGridDataSource::Prepared prepared;
        quint64 preparation = 0;
    };

    void prepare()
    {
        const quint64 preparation = ++m_preparations;
        Job job{m_make, *m_preparing, m_choice(), m_source->basis(), preparation};
        auto read = [](Job job) {
            Result result;
            result.preparation = job.preparation;
            Made made = job.make(job.loaded, job.choice);
            result.prepared = ClaimsGridDataSource::prepare(job.basis, std::move(made.rows), made.shown);
            result.ready = Ready{std::move(job.loaded), std::move(made.shown), std::move(made.extra)};
            result.choice = std::move(job.choice);
            return result;
        };
        auto done = [this, preparation](std::optional<Result> result, const QString &failure) {
            if (!result) {
                if (!m_preparing || preparation != m_preparations)
                    return;
                m_preparing.reset();
                m_failed(failure);
                return;
            }
            arrive(std::move(*result));
        };
        readOffThread(this, std::move(read), std::move(job), std::move(done));
    }

    void arrive(Result result)
    {
        // A newer list, or one taken at once, replaced this one.
        if (!m_preparing || result.preparation != m_preparations)
            return;
        // Narrowed or sorted meanwhile.
        if (result.choice != m_choice() || !m_source->take(std::move(result.prepared))) {
            prepare();
            return;
        }
        m_preparing.reset();
        m_taken(std::move(result.ready));
    }

    ClaimsGridDataSource *m_source;
    std::function<Choice()> m_choice;
    std::function<void(Ready)> m_taken;
    std::function<void(const QString &)> m_failed;
    Make m_make;
    std::optional<ClaimsLoaded> m_preparing;
    quint64 m_preparations = 0;
};
