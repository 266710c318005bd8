#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class BaseClaimFormState;
class InvestigatorDropdown;
class QCheckBox;

// One investigation tab of an intake form: the key its handlers receive and
// the label its picker and the claim's rows show.
struct IntakeTab {
    QString key;
    QString label;
    bool operator==(const IntakeTab &) const = default;
};

// The investigator chosen for each tab of a new claim, with the custom names
// typed under "Miscellaneous" and the "Same Investigator for All Tabs" rule.
// The tab list is the line's data; the rules are the same for every line.
class InvestigatorTabs : public QObject {
    Q_OBJECT
public:
    explicit InvestigatorTabs(QList<IntakeTab> tabs, QObject *parent = nullptr);

    // Insured, Hospital, Pharmacy, Pathology, Radiology, Other Consultation, Occupation.
    static QList<IntakeTab> healthTabs();
    // Driver, Garage, Insured, Spot, Police, Hospital.
    static QList<IntakeTab> motorTabs();
    // Driver, Garage, Insured, Applicant, Spot, Police, Court Visit, Hospital.
    static QList<IntakeTab> tppTabs();

    const QList<IntakeTab> &tabs() const { return m_tabs; }
    std::optional<QString> selection(const QString &key) const;
    std::optional<QString> customName(const QString &key) const;
    bool sameForAll() const { return m_sameForAll; }

    // A pick on a tab's picker. With the same-for-all rule on, every tab
    // takes it and every custom name is cleared.
    void onInvestigatorChanged(const std::optional<QString> &value, const QString &key);
    // A change of a tab's custom name (none clears it). With the rule on, a
    // given name becomes every tab's custom name.
    void onCustomInvestigatorChanged(const std::optional<QString> &value, const QString &key);
    // Turning the rule on gives every tab the first tab's pick (in tab order)
    // and clears the custom names; with no pick, or turning it off, only the
    // rule changes. None counts as off.
    void onSameForAllChanged(std::optional<bool> value);

    // The investigator a tab is given: its custom name when "Miscellaneous"
    // is picked and a name was typed; else its pick unless empty or "N/A".
    std::optional<QString> assignedName(const QString &key) const;
    // Tab label and investigator of every tab that is given one, in tab order.
    QList<std::pair<QString, QString>> assignments() const;
    // Tab label and investigator of every tab: the custom name when
    // "Miscellaneous" is picked, else the pick; none when that is missing.
    QList<std::pair<QString, std::optional<QString>>> choices() const;

Q_SIGNALS:
    void changed();

private:
    int indexOf(const QString &key) const;

    QList<IntakeTab> m_tabs;
    QList<std::optional<QString>> m_selections;
    QList<std::optional<QString>> m_customNames;
    bool m_sameForAll = false;
};

// The "Investigator Assignment" block: the same-for-all box and one picker
// per tab, following the tabs' state both ways.
class InvestigatorAssignmentBlock : public QWidget {
    Q_OBJECT
public:
    InvestigatorAssignmentBlock(BaseClaimFormState &form, InvestigatorTabs &tabs, QWidget *parent = nullptr);

    QCheckBox *sameForAllBox() const { return m_sameForAll; }
    InvestigatorDropdown *picker(const QString &key) const;

private:
    void refresh();

    InvestigatorTabs &m_tabs;
    QCheckBox *m_sameForAll;
    QList<std::pair<QString, InvestigatorDropdown *>> m_pickers;
};
