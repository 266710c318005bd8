/*
 * Keeps one investigator pick and one custom name per intake tab, in two lists indexed in step
 * with the tab list, and shows them in a block with one dropdown per tab plus a same-for-all box.
 * User edits go from the widgets into the InvestigatorTabs handlers, which apply the same-for-all
 * rule and emit changed(). The block answers each changed() by pushing the whole state back into
 * every widget. Readers turn the state into label/investigator pairs, either for every tab
 * (choices) or only for tabs given a usable name (assignments).
 */
#include "presentation/screens/intake/investigator_tabs.h"

#include "presentation/widgets/forms/base_claim_form.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The pick meaning a custom name is typed for the tab; each selection is compared against it
// below.
QString miscellaneous() { return QString::fromLatin1(BaseClaimFormState::kMiscellaneous); }
} // namespace

// Both lists start with one empty entry per tab, so index i in either list belongs to m_tabs[i].
InvestigatorTabs::InvestigatorTabs(QList<IntakeTab> tabs, QObject *parent)
    : QObject(parent)
    , m_tabs(std::move(tabs))
    , m_selections(m_tabs.size())
    , m_customNames(m_tabs.size())
{
}

QList<IntakeTab> InvestigatorTabs::healthTabs()
{
    QList<IntakeTab> tabs;
    for (const char *key : {"Insured", "Hospital", "Pharmacy", "Pathology", "Radiology", "Other Consultation",
                            "Occupation"}) {
        const QString name = QString::fromLatin1(key);
        // Key and label differ only by a suffix: "Occupation" gives key "Occupation" and label
        // "Occupation Tab".
        tabs.append({name, name + QStringLiteral(" Tab")});
    }
    return tabs;
}

namespace {

QList<IntakeTab> tabsOf(std::initializer_list<const char *> keys)
{
    QList<IntakeTab> tabs;
    for (const char *key : keys) {
        const QString name = QString::fromLatin1(key);
        tabs.append({name, name + QStringLiteral(" Tab")});
    }
    return tabs;
}

} // namespace

QList<IntakeTab> InvestigatorTabs::motorTabs() { return tabsOf({"Driver", "Garage", "Insured", "Spot", "Police", "Hospital"}); }

QList<IntakeTab> InvestigatorTabs::tppTabs()
{
    return tabsOf({"Driver", "Garage", "Insured", "Applicant", "Spot", "Police", "Court Visit", "Hospital"});
}

QList<std::pair<QString, std::optional<QString>>> InvestigatorTabs::choices() const
{
    QList<std::pair<QString, std::optional<QString>>> list;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const std::optional<QString> &picked = m_selections.at(i);
        // An absent pick never equals the sentinel, so it passes through as none. A Miscellaneous
        // pick with no name typed also gives none.
        const std::optional<QString> chosen = picked == miscellaneous() ? m_customNames.at(i) : picked;
        list.append({m_tabs.at(i).label, chosen});
    }
    return list;
}

int InvestigatorTabs::indexOf(const QString &key) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).key == key)
            return i;
    }
    // An unknown key gives -1, which every caller below turns into a no-op or none. If keys
    // repeat, the first tab wins.
    return -1;
}

std::optional<QString> InvestigatorTabs::selection(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? std::nullopt : m_selections.at(i);
}

std::optional<QString> InvestigatorTabs::customName(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? std::nullopt : m_customNames.at(i);
}

void InvestigatorTabs::onInvestigatorChanged(const std::optional<QString> &value, const QString &key)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    m_selections[i] = value;
    // A cleared pick (none) changes only its own tab, even with the rule on. A shared pick clears
    // every custom name, even when the shared pick is Miscellaneous.
    if (m_sameForAll && value) {
        m_selections.fill(value);
        m_customNames.fill(std::nullopt);
    }
    Q_EMIT changed();
}

void InvestigatorTabs::onCustomInvestigatorChanged(const std::optional<QString> &value, const QString &key)
{
    const int i = indexOf(key);
    if (i < 0)
        return;
    m_customNames[i] = value;
    // Only a given name spreads to every tab; clearing one tab's name leaves the other tabs as
    // they are.
    if (m_sameForAll && value)
        m_customNames.fill(value);
    Q_EMIT changed();
}

void InvestigatorTabs::onSameForAllChanged(std::optional<bool> value)
{
    m_sameForAll = value.value_or(false);
    if (m_sameForAll) {
        for (const std::optional<QString> &picked : std::as_const(m_selections)) {
            if (picked) {
                // Copied first because `picked` refers into m_selections, which fill() is about to
                // overwrite. as_const keeps the loop from detaching the list. An empty string
                // still counts as a pick here.
                const std::optional<QString> first = picked;
                m_selections.fill(first);
                m_customNames.fill(std::nullopt);
                break;
            }
        }
    }
    Q_EMIT changed();
}

std::optional<QString> InvestigatorTabs::assignedName(const QString &key) const
{
    const int i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    const std::optional<QString> &picked = m_selections.at(i);
    const std::optional<QString> &custom = m_customNames.at(i);
    // Example: a "Miscellaneous" pick with custom name "X" gives "X", while a pick of "N/A" or ""
    // gives none.
    if (picked == miscellaneous() && custom && !custom->isEmpty())
        return custom;
    if (picked && !picked->isEmpty() && *picked != QLatin1String("N/A"))
        return picked;
    return std::nullopt;
}

QList<std::pair<QString, QString>> InvestigatorTabs::assignments() const
{
    QList<std::pair<QString, QString>> list;
    for (const IntakeTab &tab : m_tabs) {
        if (const std::optional<QString> name = assignedName(tab.key))
            list.append({tab.label, *name});
    }
    return list;
}

// ---- InvestigatorAssignmentBlock ----

InvestigatorAssignmentBlock::InvestigatorAssignmentBlock(BaseClaimFormState &form, InvestigatorTabs &tabs,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_tabs(tabs)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_sameForAll = new QCheckBox(QStringLiteral("Same Investigator for All Tabs"), this);
    column->addWidget(m_sameForAll);
    // Guarded, so the handlers do nothing once the tabs object is destroyed before this block.
    QPointer<InvestigatorTabs> state(&tabs);
    connect(m_sameForAll, &QCheckBox::toggled, this, [state](bool on) {
        if (state)
            state->onSameForAllChanged(on);
    });

    for (const IntakeTab &tab : tabs.tabs()) {
        const QString key = tab.key;
        auto onPick = [state, key](const QString &value) {
            if (state)
                state->onInvestigatorChanged(value, key);
        };
        auto onCustom = [state, key](const std::optional<QString> &value) {
            if (state)
                state->onCustomInvestigatorChanged(value, key);
        };
        InvestigatorDropdown *picker =
            SharedFormWidgets::buildInvestigatorDropdown(form, tab.label, onPick, onCustom, tabs.selection(key));
        // Reparented so the block owns the picker and deletes it along with itself.
        picker->setParent(this);
        column->addWidget(picker);
        m_pickers.append({key, picker});
    }
    // Every state change, including those spread to other tabs by the same-for-all rule, is pushed
    // back into all pickers. The first refresh shows the initial state.
    connect(&tabs, &InvestigatorTabs::changed, this, &InvestigatorAssignmentBlock::refresh);
    refresh();
}

InvestigatorDropdown *InvestigatorAssignmentBlock::picker(const QString &key) const
{
    for (const auto &[tabKey, picker] : m_pickers) {
        if (tabKey == key)
            return picker;
    }
    return nullptr;
}

void InvestigatorAssignmentBlock::refresh()
{
    if (m_sameForAll->isChecked() != m_tabs.sameForAll()) {
        // Signals are blocked so that syncing the box does not call onSameForAllChanged again and
        // re-spread the first pick.
        const QSignalBlocker quiet(m_sameForAll);
        m_sameForAll->setChecked(m_tabs.sameForAll());
    }
    for (const auto &[key, picker] : m_pickers) {
        const std::optional<QString> picked = m_tabs.selection(key);
        // Only a picker whose shown pick differs is set. A missing custom name is shown as empty
        // text.
        if (picker->selected() != picked)
            picker->setSelected(picked);
        picker->setCustomName(m_tabs.customName(key).value_or(QString()));
    }
}
