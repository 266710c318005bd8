/*
 * Holds the reassign dialog and the health line's reassignment run. The dialog lists the parts of
 * case as checkboxes in a two-column grid and the investigators in a searchable dropdown. Reassign
 * is enabled only while at least one tab is ticked, an investigator is chosen and no run is in
 * progress. submit hands the ticked tabs and the name to the supplied Run, locking the controls
 * and showing a spinner until the task answers whether to close.
 * HealthReassignInvestigatorDialog::run sends the tabs one by one and gathers notices, the taken
 * tabs and the first unknown outcome into a Result. tellOutcome shows those notices while a reload
 * runs, then the unknown-outcome warning or the success bar.
 */
#include "presentation/widgets/claim/investigator_reassign_dialog.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/investigator_assignment_service.h"
#include "platform/clock.h"
#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/forms/searchable_dropdown.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace {

constexpr std::chrono::seconds kSameNameDuration{3};
constexpr std::chrono::seconds kErrorDuration{5};
constexpr std::chrono::seconds kSuccessDuration{3};
// A holder of "N/A" counts as no holder, so that tab is assigned rather than reassigned.
const QString kNotAvailable = QStringLiteral("N/A");

QLabel *boldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTheme::textStyle(TextRole::bodyMedium).withWeight(QFont::Bold).applyTo(label);
    return label;
}

// Takes the first pair whose label is `tab`. With no pair it returns empty, which run treats like
// "N/A".
QString holderOf(const TextPairs &current, const QString &tab)
{
    for (const auto &[label, name] : current) {
        if (label == tab)
            return name;
    }
    return {};
}

} // namespace

InvestigatorReassignDialog::InvestigatorReassignDialog(QStringList partsOfCase, QStringList investigatorNames,
                                                       Run run, QWidget *parent)
    : InvestigatorReassignDialog(std::move(partsOfCase), std::move(investigatorNames), std::move(run), Options{}, parent)
{
}

InvestigatorReassignDialog::InvestigatorReassignDialog(QStringList partsOfCase, QStringList investigatorNames,
                                                       Run run, Options look, QWidget *parent)
    : ActionDialogPanel(QStringLiteral("Reassign Investigator"), parent)
    , m_run(std::move(run))
    , m_options(look)
{
    auto *form = new QWidget(this);
    form->setFixedWidth(m_options.width);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *intro = new QLabel(QStringLiteral("Select the part of case and new investigator to reassign:"));
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::mutedText()).applyTo(intro);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(8);
    column->addWidget(boldLabel(QStringLiteral("Part of Case (Tab)")));

    auto *grid = new QFrame();
    grid->setObjectName(QStringLiteral("partsOfCase"));
    grid->setStyleSheet(QStringLiteral("#partsOfCase { border: 1px solid #BDBDBD; border-radius: 4px; }"));
    auto *boxes = new QGridLayout(grid);
    for (int i = 0; i < partsOfCase.size(); ++i) {
        const QString tab = partsOfCase[i];
        auto *box = new QCheckBox(tab);
        // Two per row by position: five tabs go to (0,0), (0,1), (1,0), (1,1), (2,0).
        boxes->addWidget(box, i / 2, i % 2);
        m_boxes << box;
        connect(box, &QCheckBox::toggled, this, [this, tab](bool ticked) {
            // Keeps m_selectedTabs in tick order without duplicates. run sends the tabs in this
            // order.
            if (ticked && !m_selectedTabs.contains(tab))
                m_selectedTabs.append(tab);
            else if (!ticked)
                m_selectedTabs.removeAll(tab);
            // A new set of tabs asks for the investigator again.
            m_selected.reset();
            // Clears the shown choice too, so the dropdown matches the reset m_selected and
            // Reassign goes disabled.
            m_dropdown->setSelectedItem(std::nullopt);
            refreshActions();
        });
    }
    column->addWidget(grid);
    column->addSpacing(8);
    column->addWidget(boldLabel(QStringLiteral("New Investigator")));

    SearchableDropdown::Options options;
    options.hint = QStringLiteral("Select investigator");
    m_dropdown = new SearchableDropdown(options);
    m_dropdown->setItems(investigatorNames);
    m_dropdown->setAccessibleName(QStringLiteral("New Investigator"));
    connect(m_dropdown, &SearchableDropdown::itemChosen, this, [this](const QString &name) {
        m_selected = name;
        refreshActions();
    });
    column->addWidget(m_dropdown);
    contentLayout()->addWidget(form);

    m_cancel = addAction(QStringLiteral("Cancel"));
    m_reassign = addAction(QStringLiteral("Reassign"), Look::accent);
    // The spinner sits inside the Reassign button. refreshActions empties the button's text while
    // running so only the spinner shows.
    auto *inButton = new QHBoxLayout(m_reassign);
    inButton->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ProgressRing(Qt::white, 16);
    m_spinner->setVisible(false);
    inButton->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_reassign, &QPushButton::clicked, this, &InvestigatorReassignDialog::submit);
    // Nothing is ticked or chosen yet, so Reassign starts disabled.
    refreshActions();
}

QStringList InvestigatorReassignDialog::namesOf(const QList<Json> &records)
{
    QStringList names;
    for (const Json &record : records) {
        // A record with no "Investigators" key or a null value yields "Unknown". There is one name
        // per record and duplicates are kept.
        const Json *name = JsonRead::find(record, "Investigators");
        names << ((!name || name->is_null()) ? QStringLiteral("Unknown") : jsonValueText(*name));
    }
    return names;
}

QCheckBox *InvestigatorReassignDialog::tabBox(const QString &tab) const
{
    for (QCheckBox *box : m_boxes) {
        // Boxes are matched by label, so the first of two equally named tabs wins.
        if (box->text() == tab)
            return box;
    }
    return nullptr;
}

void InvestigatorReassignDialog::refreshActions()
{
    m_reassign->setEnabled(!m_running && !m_selectedTabs.isEmpty() && m_selected.has_value());
    m_reassign->setText(m_running ? QString() : QStringLiteral("Reassign"));
    m_spinner->setVisible(m_running);
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setEnabled(!m_running);
    m_dropdown->setEnabled(!m_running);
    // One rule for Cancel, Esc and a click beside the dialog.
    const bool mayLeave = !m_running || m_options.cancelWhileRunning;
    m_cancel->setEnabled(mayLeave);
    OverlayHost::setDialogDismissible(this, mayLeave);
}

void InvestigatorReassignDialog::submit()
{
    // Guards against a second click during a run and against an empty Run.
    if (m_running || m_selectedTabs.isEmpty() || !m_selected || !m_run)
        return;
    m_running = true;
    // The controls are locked before the task starts, so the selections cannot change while the
    // task still uses them.
    refreshActions();
    auto running = m_run(m_selectedTabs, *m_selected);
    QCoro::connect(std::move(running), this, [this](bool close) {
        m_running = false;
        // true closes the dialog with no value. false unlocks the controls and leaves the ticks
        // and name in place.
        if (close) {
            finish();
            return;
        }
        // Nothing was done: the selections stay for another try.
        refreshActions();
    });
}

QString UnknownAssignment::text(bool readAgain, const QString &claimNumber) const
{
    // The `reassigning` flag picks between the "whether reassigned" and "whether assigned"
    // phrasing.
    return ClaimEditOutcome::unknownText(
        QString::fromLatin1(reassigning ? ClaimEditOutcome::kWhetherReassigned : ClaimEditOutcome::kWhetherAssigned),
        reason, readAgain, claimNumber);
}

// ---- the health run ----

QCoro::Task<HealthReassignInvestigatorDialog::Result>
HealthReassignInvestigatorDialog::run(QString claimNumber, TextPairs current, QStringList tabs, QString investigator,
                                      QString caseOf, Hooks hooks)
{
    Result result;
    result.claimNumber = claimNumber;
    // Each notice is kept in the result for tellOutcome and also handed to hooks.message at once
    // when that hook is set.
    const auto message = [&hooks, &result](const QString &text, MessageKind kind, std::chrono::milliseconds duration) {
        result.notices.append({text, kind, duration});
        if (hooks.message)
            hooks.message(text, kind, duration);
    };
    for (const QString &tab : tabs) {
        const QString holder = holderOf(current, tab);
        // For example, current ("Hospital", "A") with investigator "A" gives a warning and stops.
        // Later tabs are not sent, and earlier tabs stay in result.reassigned.
        if (!holder.isEmpty() && holder != kNotAvailable && holder == investigator) {
            message(holder + QStringLiteral(" is already assigned to ") + tab, MessageKind::warning, kSameNameDuration);
            result.stoppedOnSameName = true;
            co_return result;
        }
        const bool assigning = holder.isEmpty() || holder == kNotAvailable;
        InvestigatorAssignmentService::TabAnswer answer;
        if (assigning) {
            auto sending = InvestigatorAssignmentService::assignTab(claimNumber, investigator, tab, caseOf);
            // Each tab's request is awaited before the next is sent.
            answer = co_await std::move(sending);
        } else {
            auto sending = InvestigatorAssignmentService::reassignTab(claimNumber, holder, investigator, tab, caseOf);
            answer = co_await std::move(sending);
        }
        if (answer.accepted) {
            qCDebug(lcClaims).noquote() << (assigning ? "Assign " : "Reassign ") + tab + QStringLiteral(": ")
                                               + QString::number(answer.status) + QStringLiteral(" - ") + answer.body;
            result.reassigned << tab;
            if (hooks.onReassigned)
                hooks.onReassigned(tab);
            continue;
        }
        QString failure = answer.failure;
        // When the service gives no failure text, the message is built from the HTTP status and
        // body.
        if (failure.isEmpty())
            failure = TextException::withMessage((assigning ? QStringLiteral("Failed to assign investigator: ")
                                                            : QStringLiteral("Failed to reassign investigator: "))
                                                 + QString::number(answer.status) + QStringLiteral(" - ")
                                                 + answer.body)
                          .text();
        qCWarning(lcClaims).noquote() << "Error reassigning investigator: " + failure;
        // An unknown outcome shows no error bar here. Only the first is kept, and the loop goes on
        // with the next tab.
        if (answer.unknown) {
            // Told once the claim has been read again.
            if (!result.unknown)
                result.unknown = UnknownAssignment{tab, !assigning, answer.reason};
            continue;
        }
        message(QStringLiteral("Error reassigning investigator: ") + failure, MessageKind::failure, kErrorDuration);
    }
    co_return result;
}

QCoro::Task<> HealthReassignInvestigatorDialog::tellOutcome(QPointer<QWidget> context, Result result,
                                                            std::function<QCoro::Task<bool>()> reloadAndWait)
{
    const bool taken = !result.reassigned.isEmpty();
    // The reload runs while the notices are read.
    std::optional<QCoro::Task<bool>> reloading;
    // The reload starts only when a tab was taken or might have been. It is started before the
    // notices, so it runs while they show.
    if ((taken || result.unknown) && reloadAndWait)
        reloading.emplace(reloadAndWait());
    for (const Notice &notice : std::as_const(result.notices)) {
        // The QPointer turns null once the context widget is destroyed, and the remaining notices
        // are dropped.
        if (!context)
            break;
        MessageBar::show(context, notice.text, notice.kind, notice.duration);
        // Waiting out each notice's duration keeps the bars from replacing one another early.
        co_await QCoro::sleepFor(Clock::interval(notice.duration));
    }
    bool readAgain = false;
    // readAgain stays false when no reload was started.
    if (reloading)
        readAgain = co_await std::move(*reloading);
    // An unknown outcome shows only this warning, even when other tabs were taken, so no success
    // bar follows.
    if (result.unknown) {
        if (context)
            MessageBar::show(context, result.unknown->text(readAgain, result.claimNumber), MessageKind::warning,
                             kErrorDuration);
        co_return;
    }
    if (!taken || !context)
        co_return;
    // Painted white the check vanishes into its circle; the dark green of the health bars shows.
    const QIcon check = PaintedIcon::icon(Glyph::checkCircle, QColor::fromRgba(0xFF1B5E20));
    MessageBar::showWithIcon(context, QStringLiteral("Investigator reassigned successfully!"), MessageKind::success,
                             check, kSuccessDuration);
}
