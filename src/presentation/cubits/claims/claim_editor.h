#pragma once

#include "core/enums/claim_types.h"
#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/models/claim_rows.h"
#include "data/services/backend_answer.h"
#include "data/services/claim_service.h"
#include "data/services/claim_update_service.h"
#include "platform/http_sender.h"
#include "presentation/cubits/claims/claim_field_spec.h"
#include "presentation/cubits/claims/current_claim.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The writes a claim page makes.
enum class ClaimWrite {
    fieldEdit,
    triggerChange,
    hospitalAdd,
    hospitalEdit,
    hospitalDelete,
    providerEdit,      // one cell of a provider row
    consultationChange // an other-consultation row added or deleted
};

// When the page's copy is reloaded after an accepted write, relative to the
// moment the page reports it.
enum class ReloadAfter {
    none,
    start,             // started (not awaited) before the outcome is answered
    awaitBeforeReport, // the outcome is answered once the reload has ended
    startAfterReport,  // the page reports, then reloadAfterReport() starts it
    awaitAfterReport,  // the page reports, then awaits reloadAfterReport()
};

// What one write of a claim page came to, for the page to show.
struct ClaimEditOutcome {
    enum class Kind {
        accepted,
        refused,     // sent and refused, or failed on the way; `message` is the error text
        validation,  // refused with 422; `message` is the server's "detail"
        listChanged, // the row drawn has moved or gone: nothing was sent
        badInput,    // typed text the key cannot hold: nothing was sent
        notSent,     // nothing was sent for another reason (`message` says why)
        noToken,     // nobody is signed in: nothing was sent
        unknown,     // sent, and whether the backend took it is not known: the page read the
                     // claim again before anything else goes out; `message` says so in full
    };
    Kind kind = Kind::refused;
    QString message;

    bool isAccepted() const { return kind == Kind::accepted; }
    bool operator==(const ClaimEditOutcome &) const = default;

    static constexpr const char *kListChanged = "The list has changed; please try again.";

    // What the user reads after a claim page's write of unknown outcome:
    // "It is not known whether <whether>: <reason>. The claim was read again
    // from the server. Claim: <no>" (or that it could not be read again).
    static QString unknownText(const QString &whether, const QString &reason, bool readAgain,
                               const QString &claimNumber)
    {
        QString text = QStringLiteral("It is not known whether ") + whether;
        if (!reason.isEmpty())
            text += QStringLiteral(": ") + reason;
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        text += readAgain ? QStringLiteral(" The claim was read again from the server.")
                          : QStringLiteral(" The claim could not be read again; it is read again before the next "
                                           "change is sent.");
        return text + QStringLiteral(" Claim: ") + claimNumber;
    }
    // The kinds of write, each with its one wording.
    static constexpr const char *kWhetherSaved = "the change was saved";
    static constexpr const char *kWhetherClosed = "the claim was closed";
    static constexpr const char *kWhetherReopened = "the claim was reopened";
    static constexpr const char *kWhetherAssigned = "the investigator was assigned";
    static constexpr const char *kWhetherReassigned = "the investigator was reassigned";
};

// What a line does its own way when its claim is written; everything else
// is the editor's and the same for the three lines.
template <typename Record>
struct ClaimLineRules {
    // The field table: key, label, kind, editor, lock, card.
    const ClaimFieldSpecs *fields = nullptr;
    // Builds the writer's body from the record with the change applied and
    // sends it through the line's update service.
    std::function<QCoro::Task<HttpResponse>(ClaimWrite writer, Record next)> send;
    // Writers for which an empty 204 means "done, nothing to say".
    QList<ClaimWrite> acceptsNoContent;
    // A refused write's text where the line words it its own way; an empty
    // text leaves the shared "prefix + status - body".
    std::function<QString(ClaimWrite writer, const HttpResponse &response)> failureText;
    QMap<ClaimWrite, ReloadAfter> reloads;
    // Brings fields derived from others in line with them, as the backend
    // holds them after the write (the root fields of the provider lists).
    std::function<void(Record &)> settle;
    // The list of rows a key names; hospitals and triggers for every line.
    std::function<ClaimRows *(Record &, const QString &listKey)> listOf;
    // The tab-completion flags an added hospital resets.
    QStringList hospitalAddResetsFlags;
    // The line's close request.
    std::function<QCoro::Task<ClaimService::CloseAnswer>(QString number, QString comments, QString caseResult,
                                                         Json claimMap)>
        close;
};

namespace claim_editor_detail {
// Whether the update service holds a token; read there, not here.
QCoro::Task<bool> signedIn();
} // namespace claim_editor_detail

// Every write of a claim page, open or closed, of any line: an edit by key,
// triggers, hospitals, provider rows and the close. Each write goes through
// the copy's queue, is built from the copy when its turn comes, is judged by
// one success rule, leaves an accepted copy as the backend now holds it and
// reloads as the line's rules say. Screens only show the outcome.
//
// Cheap to copy; every write holds what it needs, so it ends even after the
// page that started it has gone.
template <typename Record>
class ClaimEditor {
public:
    using Holder = CurrentClaim<Record>;
    using Rules = ClaimLineRules<Record>;
    using Outcome = ClaimEditOutcome;
    // Applies a change to a copy; an outcome means nothing is sent.
    using Change = std::function<std::optional<Outcome>(Record &)>;
    using RowsChange = std::function<std::optional<QString>(ClaimRows &rows)>;

    // With a page, reloads follow a write only while that page is shown.
    ClaimEditor(std::shared_ptr<Holder> holder, const Rules &rules, QObject *page = nullptr)
        : m_holder(std::move(holder))
        , m_rules(&rules)
        , m_page(page)
        , m_watchesPage(page != nullptr)
    {
    }

    const std::shared_ptr<Holder> &holder() const { return m_holder; }
    const Rules &rules() const { return *m_rules; }
    const ClaimFieldSpecs &fields() const { return *m_rules->fields; }

    // One field by its key, from typed text converted by the field table.
    QCoro::Task<Outcome> editField(QString key, QString text) const
    {
        const ClaimFieldSpec *field = m_rules->fields ? m_rules->fields->byKey(key) : nullptr;
        const std::optional<Json> value = field ? ClaimFieldSpecs::convert(*field, text) : std::nullopt;
        if (!field || field->locked || !value)
            return answered(Outcome{Outcome::Kind::badInput,
                                    TextException::withMessage(QStringLiteral("Cannot store ") + key).text()});
        Change change = [key, value = *value](Record &claim) -> std::optional<Outcome> {
            if (!claim.setField(key, value))
                return Outcome{Outcome::Kind::badInput,
                               TextException::withMessage(QStringLiteral("Unknown field ") + key).text()};
            return std::nullopt;
        };
        return run(ClaimWrite::fieldEdit, std::move(change),
                   QStringLiteral("Failed to update field: "));
    }

    // The trigger rows changed by `change` ("add", "edit" or "delete").
    QCoro::Task<Outcome> changeTriggers(QString action, RowsChange change) const
    {
        Change onClaim = [change](Record &claim) -> std::optional<Outcome> {
            return listRefusal(change(claim.triggers));
        };
        return run(ClaimWrite::triggerChange, std::move(onClaim),
                   QStringLiteral("Failed to ") + action + QStringLiteral(" trigger: "));
    }

    QCoro::Task<Outcome> addHospital(Json row) const
    {
        const QStringList flags = m_rules->hospitalAddResetsFlags;
        Change change = [row, flags](Record &claim) -> std::optional<Outcome> {
            claim.hospitals.append(row);
            for (const QString &flag : flags)
                (void)claim.setField(flag, false);
            return std::nullopt;
        };
        return run(ClaimWrite::hospitalAdd, std::move(change),
                   QStringLiteral("Failed to add hospital: "));
    }

    // Puts `edited` where `rowAsDrawn` was drawn; an edit never becomes an addition.
    QCoro::Task<Outcome> editHospital(int index, Json rowAsDrawn, Json edited) const
    {
        Change change = [index, rowAsDrawn, edited](Record &claim) -> std::optional<Outcome> {
            if (!rowStillThere(claim.hospitals, index, rowAsDrawn))
                return listChanged();
            claim.hospitals.replace(index, edited);
            return std::nullopt;
        };
        return run(ClaimWrite::hospitalEdit, std::move(change),
                   QStringLiteral("Failed to update hospital: "));
    }

    QCoro::Task<Outcome> deleteHospital(int index, Json rowAsDrawn) const
    {
        Change change = [index, rowAsDrawn](Record &claim) -> std::optional<Outcome> {
            if (!rowStillThere(claim.hospitals, index, rowAsDrawn))
                return listChanged();
            claim.hospitals.removeAt(index);
            return std::nullopt;
        };
        return run(ClaimWrite::hospitalDelete, std::move(change),
                   QStringLiteral("Failed to delete hospital: "));
    }

    // One cell of a provider row. The row must still be as drawn and hold
    // the cell: a shorter row is refused, never padded.
    QCoro::Task<Outcome> editRowCell(QString listKey, int row, int position, QString text, Json rowAsDrawn) const
    {
        auto listOf = m_rules->listOf;
        Change change = [listOf, listKey, row, position, text, rowAsDrawn](Record &claim) -> std::optional<Outcome> {
            ClaimRows *rows = listOf ? listOf(claim, listKey) : nullptr;
            if (!rows)
                return Outcome{Outcome::Kind::notSent,
                               TextException::withMessage(QStringLiteral("Invalid field name")).text()};
            if (!rowStillThere(*rows, row, rowAsDrawn))
                return listChanged();
            Json &cells = (*rows)[row];
            if (position < 0 || !cells.is_array() || position >= static_cast<int>(cells.size()))
                return Outcome{Outcome::Kind::badInput,
                               TextException::withMessage(QStringLiteral("Row %1 holds no value at position %2")
                                                              .arg(row + 1)
                                                              .arg(position))
                                   .text()};
            cells[static_cast<std::size_t>(position)] = text.isEmpty() ? std::string("NA") : toUtf8(text);
            return std::nullopt;
        };
        return run(ClaimWrite::providerEdit, std::move(change),
                   QStringLiteral("Failed to update field: "));
    }

    // Appends `row` to the list, or removes the row drawn at `index`.
    QCoro::Task<Outcome> appendRow(ClaimWrite writer, QString listKey, Json row) const
    {
        auto listOf = m_rules->listOf;
        Change change = [listOf, listKey, row](Record &claim) -> std::optional<Outcome> {
            ClaimRows *rows = listOf ? listOf(claim, listKey) : nullptr;
            if (!rows)
                return Outcome{Outcome::Kind::notSent,
                               TextException::withMessage(QStringLiteral("Invalid field name")).text()};
            rows->append(row);
            return std::nullopt;
        };
        return run(writer, std::move(change), QStringLiteral("Failed to update field: "));
    }

    QCoro::Task<Outcome> removeRow(ClaimWrite writer, QString listKey, int index, Json rowAsDrawn) const
    {
        auto listOf = m_rules->listOf;
        Change change = [listOf, listKey, index, rowAsDrawn](Record &claim) -> std::optional<Outcome> {
            ClaimRows *rows = listOf ? listOf(claim, listKey) : nullptr;
            if (!rows || !rowStillThere(*rows, index, rowAsDrawn))
                return listChanged();
            rows->removeAt(index);
            return std::nullopt;
        };
        return run(writer, std::move(change), QStringLiteral("Failed to update field: "));
    }

    // The close as a write of the claim: it waits its turn, sends the copy
    // as it is then, and an accepted close leaves the copy closed and stale
    // (read back before the next write). A close of unknown outcome is
    // answered once the page has read the claim again, its message worded
    // for the user (unknownText).
    QCoro::Task<ClaimService::CloseAnswer> close(QString comments, QString caseResult) const
    {
        return closeClaim(m_holder, m_rules, std::move(comments), std::move(caseResult));
    }

    // The reload a page runs after it has reported the write, as the line's
    // rules say (nothing for the other policies).
    QCoro::Task<> reloadAfterReport(ClaimWrite writer) const
    {
        return reloadLater(std::weak_ptr<Holder>(m_holder), m_rules->reloads.value(writer, ReloadAfter::none));
    }

    // The page's reload, started while the copy lives and can reload.
    std::function<void()> reloader() const
    {
        std::weak_ptr<Holder> weak = m_holder;
        return [weak] {
            if (auto holder = weak.lock(); holder && holder->canReload())
                holder->reload();
        };
    }

    // The reopen of a closed claim's page as a write of its copy (the
    // closed page's writes need no line rules): it goes out after the
    // writes before it, and once the backend took it the copy is stale, so
    // no later write from it sends the closed state again. The service
    // navigates through `replaceRoute` while `stillShown` holds. A reopen of
    // unknown outcome leaves the copy stale too and is answered once the page
    // has read the claim again, its message worded for the user.
    static QCoro::Task<ClaimService::Outcome> reopen(std::shared_ptr<Holder> holder, ClaimTypes line,
                                                     QString comment, ClaimService::StillShown stillShown,
                                                     ClaimService::RouteReplacer replaceRoute)
    {
        using HolderOutcome = typename Holder::Outcome;
        auto answer = std::make_shared<ClaimService::Outcome>();
        typename Holder::Write job = [answer, line, comment, stillShown,
                                      replaceRoute](Record current) -> QCoro::Task<HolderOutcome> {
            // The copy read again after a reopen nobody could read the answer
            // of may show the claim open: it is never reopened twice.
            if (current.case_open)
                co_return HolderOutcome::notSent(QStringLiteral("The claim is open already"));
            auto reopening = ClaimService::instance().reopenClaim(line, current.claim_no, comment, stillShown,
                                                                  replaceRoute);
            *answer = co_await std::move(reopening);
            // Reopened or not, nobody knows: no write may send the closed
            // state before the page has read the claim again, and the store
            // reads both lists of the line.
            if (!answer->success && answer->unknown) {
                HolderOutcome unknown = HolderOutcome::unknown(answer->message, answer->kind == FailureKind::Cancelled);
                unknown.move = HolderOutcome::Move::reopened;
                co_return unknown;
            }
            if (!answer->success)
                co_return HolderOutcome::refused(answer->message);
            HolderOutcome reopened;
            reopened.kind = HolderOutcome::Kind::accepted;
            // The copy shows the claim closed: no write may send that again.
            reopened.leavesStale = true;
            reopened.move = HolderOutcome::Move::reopened;
            co_return reopened;
        };
        const HolderOutcome done = co_await holder->write(std::move(job), ClaimWriteKind::closeOrReopen);
        // Nothing was sent: a stale copy that could not be read again, or a
        // claim open already.
        if (done.kind == HolderOutcome::Kind::notSent)
            *answer = ClaimService::Outcome{false, false, FailureKind::Other, 0, done.message, {}};
        if (done.kind == HolderOutcome::Kind::unknown) {
            const bool readAgain = co_await holder->reloadAndWait();
            answer->message = Outcome::unknownText(QString::fromLatin1(Outcome::kWhetherReopened), answer->message,
                                                   readAgain, holder->claim().claim_no);
        }
        co_return *answer;
    }

    // The one success rule: a 2xx answer whose body is a JSON object and
    // whose "success" is not false; an empty 204 only where the writer takes it.
    static bool isAccepted(const Rules &rules, ClaimWrite writer, const HttpResponse &response)
    {
        if (response.statusCode == 204 && response.body.trimmed().isEmpty())
            return rules.acceptsNoContent.contains(writer);
        return BackendAnswer::ofWrite(response).success;
    }

private:
    static bool rowStillThere(const ClaimRows &rows, int index, const Json &drawn)
    {
        return index >= 0 && index < rows.size() && rows[index] == drawn;
    }
    static Outcome listChanged()
    {
        return Outcome{Outcome::Kind::listChanged, QString::fromLatin1(Outcome::kListChanged)};
    }
    static std::optional<Outcome> listRefusal(const std::optional<QString> &refusal)
    {
        if (!refusal)
            return std::nullopt;
        if (*refusal == QLatin1String(Outcome::kListChanged))
            return listChanged();
        return Outcome{Outcome::Kind::notSent, *refusal};
    }

    static QCoro::Task<Outcome> answered(Outcome outcome) { co_return outcome; }

    // The "detail" of a 422 answer whose body is a JSON object, or "Invalid
    // data format" when it has none; nothing for any other body.
    static std::optional<QString> validationDetail(const HttpResponse &response)
    {
        Json body;
        try {
            body = parseJson(response.body);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        if (!body.is_object())
            return std::nullopt;
        if (const Json *detail = JsonRead::find(body, "detail"); detail && !detail->is_null())
            return jsonValueText(*detail);
        return QStringLiteral("Invalid data format");
    }

    static Outcome refusalOf(const Rules &rules, ClaimWrite writer, const QString &prefix,
                             const HttpResponse &response)
    {
        // A 422 that cannot be read takes the red failure path.
        if (writer == ClaimWrite::hospitalEdit && response.statusCode == 422) {
            if (std::optional<QString> detail = validationDetail(response))
                return Outcome{Outcome::Kind::validation, *detail};
        }
        QString text = rules.failureText ? rules.failureText(writer, response) : QString();
        if (text.isEmpty())
            text = ClaimUpdateService::failureText(prefix, response);
        return Outcome{Outcome::Kind::refused, TextException::withMessage(text).text()};
    }

    // Coroutines take everything by value: the page may be gone before they end.
    QCoro::Task<Outcome> run(ClaimWrite writer, Change change, QString prefix) const
    {
        return run(m_holder, m_rules, m_page, m_watchesPage, writer, std::move(change), std::move(prefix));
    }

    static QCoro::Task<Outcome> run(std::shared_ptr<Holder> holder, const Rules *rules, QPointer<QObject> page,
                                    bool watchesPage, ClaimWrite writer, Change change, QString prefix)
    {
        using HolderOutcome = typename Holder::Outcome;
        if (!co_await claim_editor_detail::signedIn())
            co_return Outcome{Outcome::Kind::noToken,
                              TextException::withMessage(QStringLiteral("Authentication token not found")).text()};
        auto refusal = std::make_shared<std::optional<Outcome>>();
        typename Holder::Write job = [rules, writer, change, prefix,
                                      refusal](Record current) -> QCoro::Task<HolderOutcome> {
            Record next = std::move(current);
            try {
                *refusal = change(next);
            } catch (const std::exception &error) {
                *refusal = Outcome{Outcome::Kind::notSent, errorText(error)};
            }
            if (*refusal)
                co_return HolderOutcome::notSent((*refusal)->message);
            HttpResponse response;
            std::optional<BackendAnswer::Outcome> lost;
            try {
                response = co_await rules->send(writer, next);
            } catch (const std::exception &error) {
                lost = BackendAnswer::failed(error);
                // A refusal (nothing went out, or nothing was done) keeps its own words.
                if (!lost->unknown)
                    throw;
            }
            if (lost) {
                qCInfo(lcClaims).noquote() << "Claim write of unknown outcome:" << lost->message;
                co_return HolderOutcome::unknown(lost->message, lost->kind == FailureKind::Cancelled);
            }
            if (!isAccepted(*rules, writer, response)) {
                qCInfo(lcClaims).noquote() << "Claim write refused with" << response.statusCode << ":"
                                           << response.bodyExcerpt();
                if (const BackendAnswer::Outcome judged = BackendAnswer::ofWrite(response); judged.unknown)
                    co_return HolderOutcome::unknown(judged.message);
                *refusal = refusalOf(*rules, writer, prefix, response);
                co_return HolderOutcome::refused((*refusal)->message);
            }
            if (rules->settle)
                rules->settle(next);
            co_return HolderOutcome::accepted(std::move(next), response.bodyText());
        };
        const HolderOutcome done = co_await holder->write(std::move(job));
        if (*refusal)
            co_return **refusal;
        if (done.kind == HolderOutcome::Kind::unknown) {
            // The copy is stale; a page that has gone reads it before its next write.
            bool readAgain = false;
            if (!watchesPage || page)
                readAgain = co_await holder->reloadAndWait();
            co_return Outcome{Outcome::Kind::unknown,
                              Outcome::unknownText(QString::fromLatin1(Outcome::kWhetherSaved), done.message,
                                                   readAgain, holder->claim().claim_no)};
        }
        if (!done.isAccepted()) {
            const auto kind = done.kind == HolderOutcome::Kind::notSent ? Outcome::Kind::notSent
                                                                         : Outcome::Kind::refused;
            co_return Outcome{kind, done.message};
        }
        const ReloadAfter reload = rules->reloads.value(writer, ReloadAfter::none);
        // A page that has gone is not reloaded for.
        if ((!watchesPage || page) && holder->canReload()) {
            if (reload == ReloadAfter::start)
                holder->reload();
            else if (reload == ReloadAfter::awaitBeforeReport)
                (void)co_await holder->reloadAndWait();
        }
        co_return Outcome{Outcome::Kind::accepted, {}};
    }

    static QCoro::Task<> reloadLater(std::weak_ptr<Holder> weak, ReloadAfter reload)
    {
        auto holder = weak.lock();
        if (!holder || !holder->canReload())
            co_return;
        if (reload == ReloadAfter::startAfterReport)
            holder->reload();
        else if (reload == ReloadAfter::awaitAfterReport)
            (void)co_await holder->reloadAndWait();
    }

    static QCoro::Task<ClaimService::CloseAnswer> closeClaim(std::shared_ptr<Holder> holder, const Rules *rules,
                                                             QString comments, QString caseResult)
    {
        using Kind = ClaimService::CloseAnswer::Kind;
        using HolderOutcome = typename Holder::Outcome;
        auto answer = std::make_shared<ClaimService::CloseAnswer>();
        typename Holder::Write job = [answer, comments, caseResult,
                                      rules](Record current) -> QCoro::Task<HolderOutcome> {
            // The copy read again after an answer nobody could read may show
            // the claim closed: it is never closed twice.
            if (!current.case_open)
                co_return HolderOutcome::notSent(QStringLiteral("The claim is closed already"));
            auto closing = rules->close(current.claim_no, comments, caseResult, current.toMap());
            *answer = co_await std::move(closing);
            // Closed or not, nobody knows: nothing goes out from the copy
            // before the page has read the claim again.
            if (answer->kind == Kind::unknown) {
                HolderOutcome unknown = HolderOutcome::unknown(answer->message, answer->failure == FailureKind::Cancelled);
                unknown.move = HolderOutcome::Move::closed;
                co_return unknown;
            }
            if (answer->kind != Kind::closed)
                co_return HolderOutcome::refused(answer->message);
            HolderOutcome closed = HolderOutcome::accepted(closedCopy(std::move(current), comments, caseResult,
                                                                      answer->closeDate));
            // What the backend froze or set at closing (the progress, its own
            // close date) is known only once the claim has been read back.
            closed.leavesStale = true;
            closed.move = HolderOutcome::Move::closed;
            co_return closed;
        };
        const HolderOutcome outcome = co_await holder->write(std::move(job), ClaimWriteKind::wholeRecord);
        if (outcome.kind == HolderOutcome::Kind::notSent)
            *answer = ClaimService::CloseAnswer{Kind::refused, outcome.message, {}, FailureKind::Other};
        // The page shows what the server holds before it tells the outcome.
        if (answer->kind == Kind::unknown) {
            const bool readAgain = co_await holder->reloadAndWait();
            answer->message = Outcome::unknownText(QString::fromLatin1(Outcome::kWhetherClosed), answer->message,
                                                   readAgain, holder->claim().claim_no);
        }
        co_return *answer;
    }

    // The copy as an accepted close leaves it until it is read back: closed
    // with its result and comments and the close date the request wrote.
    static Record closedCopy(Record claim, const QString &comments, const QString &caseResult,
                             const QString &closeDate)
    {
        claim.case_open = false;
        claim.case_result = caseResult;
        claim.case_close__comments = comments;
        if (!closeDate.isEmpty())
            claim.case_close_date = closeDate;
        return claim;
    }

    std::shared_ptr<Holder> m_holder;
    const Rules *m_rules;
    QPointer<QObject> m_page;
    bool m_watchesPage = false;
};
