/*
 * Runs one claim's submission as a coroutine: run posts the claim, assigns investigators and
 * uploads the remaining files, skipping steps the state records as done and first settling a post
 * or upload whose outcome is unknown. Each step edits the state only through change, so each edit
 * goes out as one published state. Every step keeps a QPointer to itself and returns quietly when
 * the object was destroyed while it waited. Failures travel as TextExceptions up to run, which
 * turns them into an error state with notes on what the backend may hold.
 */
#include "presentation/cubits/submission/claim_submission.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "data/services/backend_answer.h"
#include "data/services/claim_submission_service.h"
#include "data/services/file_upload_service.h"
#include "data/services/investigator_assignment_service.h"

#include <QPointer>

namespace {
using Answer = ClaimSubmissionService::Answer;

// The failure of a refused step: the line's own text for the statuses it
// names, else "<prefix><status> - <why>".
TextException refusal(const QList<int> &ownStatuses, const QString &ownText, const QString &prefix,
                      const Answer &answer)
{
    // A status listed in ownStatuses gets the line's fixed text; otherwise, with status 500,
    // detail "boom" and prefix "Form upload failed: ", the message reads "Form upload failed: 500
    // - boom".
    if (ownStatuses.contains(answer.status))
        return TextException::withMessage(ownText);
    return TextException::withMessage(prefix + QString::number(answer.status) + QStringLiteral(" - ") + answer.detail);
}
} // namespace

ClaimSubmission::ClaimSubmission(ClaimSubmissionArguments arguments, SubmissionLine line, QObject *parent)
    : Cubit<SubmissionState>(SubmissionState{}, parent)
    , m_args(std::move(arguments))
    , m_line(std::move(line))
{
}

void ClaimSubmission::start()
{
    // Returns while a run is out, or once a run completed with no picked file left outside
    // sentFiles.
    if (state().running || (state().isCompleted && remainingFiles().isEmpty()))
        return;
    // The run's first change of state, made before it first waits, marks it
    // running: a second start in the same turn finds it so.
    m_resetPending = true;
    // run is not awaited: it proceeds until its first wait, and QCoro::connect ties its completion
    // to this object with an empty callback.
    QCoro::connect(run(), this, [] {});
}

void ClaimSubmission::settlePostAs(bool held)
{
    // Only an unsettled, unknown post is decided here, and never while a run is out, since that
    // run may be settling it itself.
    if (state().running || !state().postOutcomeUnknown || state().claimPosted)
        return;
    // With no reset pending this edits the state as it stands; not held leaves claimPosted false,
    // so the next run posts the claim afresh.
    change([this, held](SubmissionState &s) {
        s.postOutcomeUnknown = false;
        if (held) {
            s.claimPosted = true;
            s.formProgress = 1.0;
            s.statusMessage = m_line.submitted;
        }
    });
}

void ClaimSubmission::setAttachments(QStringList files)
{
    // The list is replaced as given; remainingFiles drops duplicates and paths already in
    // sentFiles, so re-picking sent files sends nothing again.
    m_args.attachments = std::move(files);
    // Files picked after the run went through make it unfinished again, so
    // that the next one sends them.
    if (!state().running && state().isCompleted && !remainingFiles().isEmpty())
        change([](SubmissionState &s) { s.isCompleted = false; });
}

QStringList ClaimSubmission::remainingFiles() const
{
    // Keeps pick order and the first of any duplicate path: attachments ["a","b","a"] with
    // sentFiles ["b"] give ["a"].
    QStringList remaining;
    for (const QString &file : m_args.attachments) {
        if (!state().sentFiles.contains(file) && !remaining.contains(file))
            remaining << file;
    }
    return remaining;
}

void ClaimSubmission::resetForRun(SubmissionState &s)
{
    // claimPosted, postOutcomeUnknown, assignmentDone, assignedRows, unknownAssignments,
    // sentFiles, unsureFiles and mayHoldSecondCopy are left as they were, so a new run resumes
    // where the last one stopped.
    s.running = true;
    s.hasError = false;
    s.isCompleted = false;
    s.errorMessage.reset();
    s.failedAssignments.clear();
    // A posted claim stays posted: its bar stays full.
    s.formProgress = s.claimPosted ? 1.0 : 0.0;
    s.fileProgress = 0.0;
}

QString ClaimSubmission::formKeysText() const
{
    QStringList keys;
    if (m_args.formData.is_object()) {
        for (const auto &item : m_args.formData.items())
            keys << toQString(item.key());
    }
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ---- the sequence --------------------------------------------------------------

QCoro::Task<> ClaimSubmission::run()
{
    // self turns null when the object is destroyed while a step waits; after each co_await the run
    // then returns without touching members.
    QPointer<ClaimSubmission> self(this);
    // A list asked in an earlier run is no list "just before" this run's upload.
    m_nextBefore.reset();
    try {
        if (!state().claimPosted) {
            // An unknown post is settled by asking the backend first; the claim goes up again only
            // when that check finds it absent.
            if (state().postOutcomeUnknown) {
                co_await settlePost();
                if (!self)
                    co_return;
            }
            if (!state().claimPosted) {
                co_await uploadFormData();
                if (!self)
                    co_return;
            }
        }
        // assignmentDone stays false while any row failed, so every run retries this step, passing
        // in the rows already accepted.
        if (!state().assignmentDone) {
            co_await assignInvestigators();
            if (!self)
                co_return;
        }
        // The files go up even when an assignment failed: it is retried alone.
        if (!state().unsureFiles.isEmpty()) {
            // An upload whose outcome is unknown is checked against the backend's file list before
            // remainingFiles decides what to send.
            co_await settleUpload();
            if (!self)
                co_return;
        }
        // Each upload sends what remains; files picked while it was out go next.
        while (!remainingFiles().isEmpty()) {
            // uploadFiles either moves its batch into sentFiles or throws, so the loop ends; each
            // pass also picks up files setAttachments added meanwhile.
            co_await uploadFiles();
            if (!self)
                co_return;
        }
        // Files went up but some assignment failed: the run ends in error with the failure texts,
        // and isCompleted stays false so start runs again.
        if (!state().failedAssignments.isEmpty()) {
            change([](SubmissionState &s) {
                s.running = false;
                s.hasError = true;
                s.errorMessage = s.failedAssignments.join(QLatin1Char('\n'));
                s.statusMessage = QString::fromLatin1(kAssignmentsFailed);
            });
            co_return;
        }
        change([](SubmissionState &s) {
            s.running = false;
            s.isCompleted = true;
            s.statusMessage = QStringLiteral("Upload completed successfully!");
            // When files were resent where their arrival was unsure, the success text adds the
            // note about a possible second copy.
            if (s.mayHoldSecondCopy)
                s.statusMessage += QLatin1Char('\n') + QString::fromLatin1(FileUploadService::kSecondCopyNote);
        });
    } catch (const std::exception &e) {
        // A failure after the object was destroyed is dropped, since no state is left to show it.
        if (!self)
            co_return;
        const QString text = errorText(e);
        change([&text](SubmissionState &s) {
            QStringList lines{text};
            // The error text stacks the cause, then notes on an unsettled post or upload and on
            // possible second copies, then each failed assignment, one per line.
            if (s.postOutcomeUnknown && !s.claimPosted)
                lines << QString::fromLatin1(kUnknownPostNote);
            if (!s.unsureFiles.isEmpty())
                lines << QString::fromLatin1(kUnknownUploadNote);
            if (s.mayHoldSecondCopy)
                lines << QString::fromLatin1(FileUploadService::kSecondCopyNote);
            lines << s.failedAssignments;
            s.running = false;
            s.hasError = true;
            s.errorMessage = lines.join(QLatin1Char('\n'));
            s.statusMessage = QStringLiteral("Upload failed");
        });
    }
}

QCoro::Task<> ClaimSubmission::settlePost()
{
    QPointer<ClaimSubmission> self(this);
    const QString wrapper = m_line.formWrapper;
    change([](SubmissionState &s) {
        s.statusMessage = QString::fromLatin1(kCheckingPost);
        s.formProgress = 0.1;
    });
    qCInfo(lcClaims).noquote() << "Asking whether claim " + m_args.claimNumber + " was saved before posting it again";
    bool exists = false;
    try {
        // Any failure of the check is rethrown wrapped, and postOutcomeUnknown stays set, so the
        // claim is never posted again while the check cannot answer.
        exists = co_await ClaimSubmissionService::claimExists(m_args.claimNumber);
    } catch (const std::exception &e) {
        qCWarning(lcClaims).noquote() << "Could not check claim " + m_args.claimNumber + ": " + errorText(e);
        throw TextException::withMessage(
            wrapper + QStringLiteral("Could not check whether the claim was already saved, so it was not sent again: ")
            + errorText(e));
    }
    if (!self)
        co_return;
    qCInfo(lcClaims).noquote() << "Claim " + m_args.claimNumber + (exists ? " is" : " is not") + " on the server";
    // Absent clears only postOutcomeUnknown, so run goes on to uploadFormData; present counts the
    // form step as done.
    change([this, exists](SubmissionState &s) {
        s.postOutcomeUnknown = false;
        if (exists) {
            s.claimPosted = true;
            s.formProgress = 1.0;
            s.statusMessage = m_line.submitted;
        }
    });
}

QCoro::Task<> ClaimSubmission::uploadFormData()
{
    QPointer<ClaimSubmission> self(this);
    // A failure may arrive after this object is gone: its texts are kept here.
    const QString errorLine = m_line.formErrorLine;
    const QString wrapper = m_line.formWrapper;
    change([this](SubmissionState &s) {
        s.statusMessage = m_line.submitting;
        s.formProgress = 0.1;
    });
    qCInfo(lcClaims).noquote() << m_line.formHeading;
    qCDebug(lcClaims).noquote() << "Claim Number: " + m_args.claimNumber;
    qCDebug(lcClaims).noquote() << "Company: " + m_args.companyName;
    qCDebug(lcClaims).noquote() << "Case Type: " + m_args.caseType;
    qCDebug(lcClaims).noquote() << "Form Data Keys: " + formKeysText();
    try {
        // Sign-in is checked before postOutcomeUnknown is set, so a signed-out user leaves nothing
        // unknown about the claim.
        const bool signedIn = co_await AuthService::isAuthenticated();
        if (!self)
            co_return;
        if (!signedIn)
            throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));

        const QString path = m_line.endpoint(m_args.formData, m_args.caseType);
        qCInfo(lcClaims).noquote() << "Endpoint: " + path;
        qCDebug(lcClaims).noquote() << "Form data length: " + QString::number(m_args.formData.size());
        qCDebug(lcClaims).noquote() << "Form data: " + dumpJsonText(m_args.formData);

        // From here until a refusal is certain the backend may hold the claim.
        change([](SubmissionState &s) { s.postOutcomeUnknown = true; });
        Answer answer;
        try {
            // Only failures of the post itself reach this inner catch, where BackendAnswer decides
            // whether the claim may have arrived; a known failure clears postOutcomeUnknown so the
            // next run posts again.
            auto posting = ClaimSubmissionService::postClaim(path, m_args.formData, m_args.caseType,
                                                             m_line.logsRefusedPost);
            answer = co_await std::move(posting);
        } catch (const std::exception &e) {
            const bool unknown = BackendAnswer::failed(e).unknown;
            if (self)
                change([unknown](SubmissionState &s) { s.postOutcomeUnknown = unknown; });
            throw;
        }
        if (!self)
            co_return;
        qCInfo(lcClaims).noquote() << "Form upload response status: " + QString::number(answer.status);
        qCDebug(lcClaims).noquote() << "Form upload response body: " + answer.bodyExcerpt;

        // Accepted marks the claim posted and returns; an unknown answer with a non-2xx status,
        // such as a gateway's 502, falls through with postOutcomeUnknown still set, while refused
        // clears it, and both then throw the refusal text.
        switch (answer.kind) {
        case Answer::Kind::accepted:
            change([this](SubmissionState &s) {
                s.claimPosted = true;
                s.postOutcomeUnknown = false;
                s.formProgress = 1.0;
                s.statusMessage = m_line.submitted;
            });
            qCInfo(lcClaims).noquote() << m_line.formUploadedLine;
            co_return;
        case Answer::Kind::unknown:
            // A 2xx says what was wrong with it; a gateway's status reads as a refusal's.
            if (answer.status >= 200 && answer.status < 300)
                throw TextException::withMessage(answer.detail);
            break;
        case Answer::Kind::refused:
            change([](SubmissionState &s) { s.postOutcomeUnknown = false; });
            break;
        }
        throw refusal(m_line.formRefusals, m_line.formRefusalText, m_line.formFailedPrefix, answer);
    } catch (const std::exception &e) {
        // Every failure in this step, from the sign-in check, the post or its answer, is logged
        // once and rethrown as wrapper plus cause, which run reads through errorText.
        qCWarning(lcClaims).noquote() << errorLine + errorText(e);
        throw TextException::withMessage(wrapper + errorText(e));
    }
}

QCoro::Task<> ClaimSubmission::assignInvestigators()
{
    QPointer<ClaimSubmission> self(this);
    change([](SubmissionState &s) { s.statusMessage = QStringLiteral("Assigning investigators..."); });
    // Each failed row is told as it happens; the others still go, and a
    // later run sends only the rows the backend did not accept.
    QPointer<QObject> guard(this);
    // guard keeps a warning that arrives after this object is destroyed from calling m_onWarning;
    // the callback is read at call time, so one set later still applies.
    auto warn = [guard, this](const QString &text) {
        if (guard && m_onWarning)
            m_onWarning(text);
    };
    InvestigatorAssignmentService::WarningCallback onWarning = std::move(warn);
    // The accepted and unknown rows from earlier runs go in; the report that comes back replaces
    // them and the failure list wholesale, so it has to carry every accepted row, not only this
    // run's.
    auto assigning = InvestigatorAssignmentService::assignFromForm(m_args.formData, m_args.caseType,
                                                                   std::move(onWarning), state().assignedRows,
                                                                   state().unknownAssignments);
    InvestigatorAssignmentService::Report report = co_await std::move(assigning);
    if (!self)
        co_return;
    change([&report](SubmissionState &s) {
        s.assignedRows = std::move(report.assigned);
        s.unknownAssignments = std::move(report.unknown);
        s.failedAssignments = std::move(report.failures);
        // An empty failure list marks assignment done, so later runs skip this step.
        s.assignmentDone = s.failedAssignments.isEmpty();
    });
}

QCoro::Task<> ClaimSubmission::settleUpload()
{
    QPointer<ClaimSubmission> self(this);
    const QString wrapper = m_line.filesWrapper;
    change([](SubmissionState &s) {
        s.statusMessage = QString::fromLatin1(kCheckingFiles);
        s.fileProgress = 0.0;
    });
    // The upload names each file by its own name.
    QStringList sentNames;
    // Full paths are reduced to the names the upload gave the files, which is what the file list
    // is compared against.
    for (const QString &file : std::as_const(state().unsureFiles))
        sentNames << ClaimSubmissionService::ownName(file);
    FileUploadService::Settled settled;
    try {
        auto asking = FileUploadService::settleUnknownUpload(m_args.caseType, m_args.claimNumber, m_args.companyName,
                                                             m_unsureBefore, sentNames);
        settled = co_await std::move(asking);
    } catch (const TextException &e) {
        throw TextException::withMessage(wrapper + e.message());
    }
    if (!self)
        co_return;
    m_nextBefore = settled.now;
    const FileUploadService::Arrival arrival = settled.arrival;
    // All arrived moves the unsure files into sentFiles; unsure leaves them remaining but flags a
    // possible second copy; otherwise they simply stay remaining. In every case unsureFiles
    // empties.
    change([arrival](SubmissionState &s) {
        if (arrival == FileUploadService::Arrival::all)
            s.sentFiles << s.unsureFiles;
        else if (arrival == FileUploadService::Arrival::unsure)
            s.mayHoldSecondCopy = true;
        s.unsureFiles.clear();
    });
    qCInfo(lcFiles).noquote() << "Claim " + m_args.claimNumber + " lacks " + QString::number(remainingFiles().size())
            + " of its picked files";
}

QCoro::Task<> ClaimSubmission::uploadFiles()
{
    QPointer<ClaimSubmission> self(this);
    const QString errorLine = m_line.filesErrorLine;
    const QString wrapper = m_line.filesWrapper;
    // The batch is fixed here; files picked during the upload are left to the next pass of run's
    // loop.
    const QStringList batch = remainingFiles();
    change([](SubmissionState &s) {
        s.statusMessage = QStringLiteral("Uploading files...");
        s.fileProgress = 0.0;
    });
    qCInfo(lcFiles).noquote() << m_line.filesHeading;
    qCDebug(lcFiles).noquote() << "Number of files: " + QString::number(batch.size());
    try {
        if (m_line.filesNeedSignIn) {
            const bool signedIn = co_await AuthService::isAuthenticated();
            if (!self)
                co_return;
            if (!signedIn)
                throw TextException::withMessage(QStringLiteral("Authentication required. Please login again."));
        }
        // The list as it stands just before the upload settles it, should
        // its outcome be unknown.
        FileUploadService::ListBefore before;
        if (m_nextBefore) {
            before = *std::exchange(m_nextBefore, std::nullopt);
        } else {
            auto asking = FileUploadService::listBeforeUpload(m_args.caseType, m_args.claimNumber, m_args.companyName);
            before = co_await std::move(asking);
            if (!self)
                co_return;
        }
        // The file bar counts the files into the request, before it is sent.
        const qsizetype count = batch.size();
        // The loop only advances the bar before sending: three files show 1/3, 2/3 and 1.0 with
        // "Uploading file 1 of 3..." through "3 of 3...", all before the request goes out.
        for (qsizetype i = 0; i < count; ++i) {
            change([i, count](SubmissionState &s) {
                s.fileProgress = static_cast<double>(i + 1) / static_cast<double>(count);
                s.statusMessage = QStringLiteral("Uploading file %1 of %2...").arg(i + 1).arg(count);
            });
            qCDebug(lcFiles).noquote() << m_line.fileAddedLine + ClaimSubmissionService::ownName(batch.at(i));
        }
        ClaimSubmissionService::AttachmentUpload upload;
        upload.companyName = m_args.companyName;
        upload.caseType = m_args.caseType;
        upload.claimNumber = m_args.claimNumber;
        upload.files = batch;
        upload.nameInQuery = m_line.uploadNameInQuery;
        upload.declaresJson = m_line.uploadDeclaresJson;
        // Until its answer is whole the backend may hold any of these files.
        m_unsureBefore = before;
        change([&batch](SubmissionState &s) { s.unsureFiles = batch; });
        Answer answer;
        try {
            auto uploading = ClaimSubmissionService::uploadAttachments(std::move(upload), m_line.filesTimedOut);
            answer = co_await std::move(uploading);
        } catch (const std::exception &e) {
            // A failure known not to have reached the backend clears unsureFiles, so those files
            // simply stay remaining; an unknown one keeps them for settleUpload on the next run.
            const bool unknown = BackendAnswer::failed(e).unknown;
            if (self && !unknown)
                change([](SubmissionState &s) { s.unsureFiles.clear(); });
            throw;
        }
        if (!self)
            co_return;
        qCInfo(lcFiles).noquote() << "File upload response status: " + QString::number(answer.status);
        qCDebug(lcFiles).noquote() << "File upload response body: " + answer.bodyExcerpt;
        // Only accepted moves the batch into sentFiles; a refusal clears unsureFiles and an
        // unknown answer keeps them, before the refusal text is thrown.
        if (answer.kind == Answer::Kind::accepted) {
            change([this](SubmissionState &s) {
                s.sentFiles << s.unsureFiles;
                s.unsureFiles.clear();
                s.fileProgress = 1.0;
                s.statusMessage = m_line.filesUploaded;
            });
            qCInfo(lcFiles).noquote() << m_line.filesUploadedLine;
            co_return;
        }
        if (answer.kind == Answer::Kind::refused)
            change([](SubmissionState &s) { s.unsureFiles.clear(); });
        throw refusal(m_line.filesRefusals, m_line.filesRefusalText, m_line.filesFailedPrefix, answer);
    } catch (const std::exception &e) {
        qCWarning(lcFiles).noquote() << errorLine + errorText(e);
        throw TextException::withMessage(wrapper + errorText(e));
    }
}
