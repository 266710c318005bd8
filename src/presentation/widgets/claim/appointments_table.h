#pragma once

#include "core/utils/json.h"
#include "data/models/claim_rows.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

// 24-hour "H:mm" text as 12-hour text: "09:05" -> "9:05 AM". A text without
// ":" comes back unchanged.
struct TimeUtils {
    static QString toAmPm(const QString &text);
};

// The appointments card of the detail screens: who was met, where, when, the
// contact number and the status. Cancelled appointments stay hidden until the
// user asks for them; the refresh button reloads the claim's appointments
// (with the deployment's fixed appointment token). The table shows its own
// copy of the rows: a caller's redraw with another list changes nothing
// until the next refresh.
class AppointmentsTable : public QWidget {
    Q_OBJECT
public:
    AppointmentsTable(ClaimRows appointments, Json claim, QString defaultCaseOf, QWidget *parent = nullptr);

    // The claim (map form) and line of business the next refresh asks for.
    void setClaim(Json claim, QString defaultCaseOf);

    const ClaimRows &rows() const { return m_rows; }
    // The rows shown: all, or those not cancelled while cancelled ones are hidden.
    ClaimRows visibleRows() const;
    bool showsCancelled() const { return m_showCancelled; }
    void setShowCancelled(bool show);
    bool isRefreshing() const { return m_refreshing > 0; }

    // Reloads the rows from the backend; a failure shows a red message and
    // keeps the rows.
    QCoro::Task<> refreshAppointments();

    // The six values of a row (an appointment object or a list), with their
    // fallbacks: "N/A", and "scheduled" for the status.
    static QString dateOf(const Json &row);
    static QString timeOf(const Json &row);
    static QString nameOf(const Json &row);
    static QString locationOf(const Json &row);
    static QString phoneOf(const Json &row);
    static QString statusOf(const Json &row);
    static bool isCancelled(const Json &row);
    static bool isCompleted(const Json &row);
    // The claim number a refresh asks for: "claim_no", else "_id", "id",
    // "form_id" (the first present); empty when there is none.
    static QString claimNumberOf(const Json &claim);
    static QString caseOfClaim(const Json &claim, const QString &fallback);

    QToolButton *cancelledToggle() const { return m_toggle; }
    QToolButton *refreshButton() const { return m_refresh; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *emptyLabel() const { return m_empty; }
    QStringList headings() const;
    int shownRowCount() const { return static_cast<int>(m_rowWidgets.size()); }
    // The texts of one shown row, left to right.
    QStringList rowTexts(int index) const;
    QList<QLabel *> rowCells(int index) const;

Q_SIGNALS:
    // The rows of a refresh, so the caller's copy of the claim shows them too.
    void appointmentsReplaced(const ClaimRows &rows);

private:
    void setRows(ClaimRows rows);
    void redraw();

    ClaimRows m_rows;
    Json m_claim;
    QString m_defaultCaseOf;
    bool m_showCancelled = false;
    int m_refreshing = 0;
    QToolButton *m_toggle;
    QToolButton *m_refresh;
    QProgressBar *m_progress;
    QLabel *m_empty;
    QWidget *m_table;
    QVBoxLayout *m_tableLayout;
    QWidget *m_heading = nullptr;
    QList<QWidget *> m_rowWidgets;
};
