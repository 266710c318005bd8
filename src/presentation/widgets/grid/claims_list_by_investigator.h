#pragma once

#include "data/services/investigator_service.h"
#include "presentation/widgets/grid/investigator_claims_data_source.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class ClaimsGridView;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// One investigator's open or closed claims of every line: a search, for
// "Closed Claims" a close-date range, a sortable grid whose row click opens
// the claim, and a spreadsheet of the rows shown.
class ClaimsListByInvestigator : public QWidget {
    Q_OBJECT
public:
    // The record a row opens, as the line's screens take it.
    struct ClaimToOpen {
        std::variant<TPPClaim, MotorClaim, HealthClaim> claim;
        bool closed = false;
    };
    // Pushes the screen of a claim (set by the screen that shows the grid).
    using Opener = std::function<void(QWidget *context, const ClaimToOpen &claim)>;

    // `key` names the grid ("open_claims", "closed_claims").
    ClaimsListByInvestigator(QList<InvestigatorClaim> claims, QString title, const QString &key,
                             QWidget *parent = nullptr);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // A new list: all its rows, until the next search or date change
    // applies the kept search and dates again.
    void setClaims(QList<InvestigatorClaim> claims);

    // The record a claim opens as, or the text of the error dialog.
    static std::variant<ClaimToOpen, QString> claimToOpen(const InvestigatorClaim &claim);

    const QString &title() const { return m_title; }
    bool hasDateRange() const;
    std::optional<QDate> fromDate() const { return m_fromDate; }
    std::optional<QDate> toDate() const { return m_toDate; }
    investigator_claims::ClaimsDataSource *dataSource() const { return m_source; }
    ClaimsGridView *grid() const { return m_grid; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *fromButton() const { return m_fromButton; }
    QPushButton *toButton() const { return m_toButton; }
    QToolButton *clearDatesButton() const { return m_clearDates; }
    QPushButton *downloadButton() const { return m_download; }

    // Set a bound as the date picker does.
    void setFromDate(std::optional<QDate> date);
    void setToDate(std::optional<QDate> date);
    // What "Download Claims" does; gives the path written (empty on failure).
    QCoro::Task<QString> downloadClaims();
    // Opens the claim of the row shown at `row`.
    void openRow(int row);

private:
    QCoro::Task<> selectDate(bool isFrom);
    QCoro::Task<> showErrorDialog(QString message);
    void navigateToClaimDetail(const InvestigatorClaim &claim);
    void applyFilter();
    void updateControls();

    QString m_title;
    QString m_searchQuery;
    std::optional<QDate> m_fromDate;
    std::optional<QDate> m_toDate;
    Opener m_opener;

    investigator_claims::ClaimsDataSource *m_source = nullptr;
    ClaimsGridView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QToolButton *m_clearDates = nullptr;
    QPushButton *m_download = nullptr;
};
