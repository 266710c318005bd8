#pragma once

#include "data/models/claim_rows.h"
#include "presentation/cubits/claims/claim_editor.h"
#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class FormTextField;
class QLabel;
class TriggersTable;

// What the lines of business do differently with their triggers.
struct TriggerPanelRules {
    // The table's name -> comment map from the claim's rows.
    std::function<OrderedTextMap(const ClaimRows &rows)> tableMap;
    // A new or edited row from a trimmed name and comment.
    std::function<Json(const QString &name, const QString &comment)> makeRow;
    bool addShowsComment = true;
    bool editShowsComment = true;
    ActionDialogPanel::Look editSaveLook = ActionDialogPanel::Look::accent;
    // Lines of the dialogs' comment field.
    int commentLines = 5;
    // Around the page's reload after a change, and around a refresh.
    std::chrono::milliseconds beforeReload{300};
    std::chrono::milliseconds afterReload{200};
    std::chrono::milliseconds refreshBefore{300};
    std::chrono::milliseconds refreshAfter{300};
    std::function<QString(const QString &action)> successText;

    static const TriggerPanelRules &health();
    static const TriggerPanelRules &motor();
    // Six-cell rows stamped with the local time; the dialogs ask for the
    // name only; missing or blank details show as "N/A".
    static const TriggerPanelRules &tpp();
    // Rows of two cells or more with a name; a later row of a name keeps the
    // first one's place and gives its comment.
    static OrderedTextMap twoCellMap(const ClaimRows &rows);
    // Every row with a name; a missing or blank comment reads "NA". A later
    // row of a name keeps the first one's place and gives its comment.
    static OrderedTextMap namedRowMap(const ClaimRows &rows);
    // The same with another text for a missing or blank comment.
    static OrderedTextMap namedRowMapWith(const ClaimRows &rows, const QString &missing);
};

// The triggers card: the table with a busy line, the add and edit dialogs,
// and the change and refresh flows. Every change is applied by the page's
// writer to the claim's current rows; the page's reload (when it has one) is
// a different callback from the table's own refresh.
class ClaimTriggersPanel : public QWidget {
    Q_OBJECT
public:
    // Applies the change to the current rows; a text means nothing was sent.
    using Change = std::function<std::optional<QString>(ClaimRows &rows)>;
    struct WriteResult {
        bool accepted = false;
        bool listChanged = false; // nothing sent: the row drawn has moved or gone
        bool unknown = false;     // sent, outcome not known: the page read the claim again
        QString message;          // the failure's text, or what an unknown outcome tells
    };
    using Writer = std::function<QCoro::Task<WriteResult>(QString action, Change change)>;
    using PageReload = std::function<void()>;

    static constexpr const char *kListChanged = "The list has changed; please try again.";

    ClaimTriggersPanel(TriggerPanelRules rules, Writer writer, PageReload pageReload, QWidget *parent = nullptr);

    // What a write of the claim's rows came to.
    static WriteResult resultOf(const ClaimEditOutcome &outcome)
    {
        WriteResult result;
        result.accepted = outcome.isAccepted();
        result.listChanged = outcome.kind == ClaimEditOutcome::Kind::listChanged;
        result.unknown = outcome.kind == ClaimEditOutcome::Kind::unknown;
        result.message = outcome.message;
        return result;
    }

    // The rows of each new copy of the claim.
    void setRows(ClaimRows rows);
    const ClaimRows &rows() const { return m_rows; }

    // "add", "edit" (with the name and comment drawn) or "delete".
    QCoro::Task<bool> updateTriggers(QString action, QString name, QString comment,
                                     std::optional<std::pair<QString, QString>> drawn = std::nullopt);
    QCoro::Task<> refreshTriggers();
    QCoro::Task<> showAddDialog();
    QCoro::Task<> showEditDialog(QString name, QString comment);

    bool isUpdating() const { return m_updating; }
    TriggersTable *table() const { return m_table; }
    QWidget *busyLine() const { return m_busy; }

    // The rows after a change, or the reason nothing can be sent.
    static std::optional<QString> applyChange(ClaimRows &rows, const QString &action, const Json &newRow,
                                              const QString &name,
                                              const std::optional<std::pair<QString, QString>> &drawn,
                                              const TriggerPanelRules &rules);

private:
    void setUpdating(bool updating);
    void redraw();
    QCoro::Task<> openDialog(bool editing, QString name, QString comment);

    TriggerPanelRules m_rules;
    Writer m_writer;
    PageReload m_pageReload;
    ClaimRows m_rows;
    bool m_updating = false;
    QWidget *m_busy;
    TriggersTable *m_table;
};

