#pragma once

#include "core/enums/claim_types.h"
#include "data/models/claim_rows.h"
#include "presentation/widgets/claim/comments_grid.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class SearchableDropdown;
class SelectableDataText;

namespace comments_section {

// One comment as the grid shows it.
struct CommentRowMap {
    QString datetime_raw;
    std::optional<QDateTime> parsed_datetime;
    // "d MMM yyyy, HH:mm" (or "d MMM yyyy" when the raw text holds no time),
    // the raw text when no date was read.
    QString datetime;
    bool datetime_unparsed = true;
    QString part_of_case;
    QString event;
    QString from;
    QString comment;

    // The "Date & Time" cell: 12-hour time when a time was written, the raw
    // text with a warning sign when no date could be read.
    QString dateCellText() const;
    bool operator==(const CommentRowMap &) const = default;
};

// The rows of the comments grid.
class SupportingDocumentsDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTimeColumn, EventColumn, CommentColumn, FromColumn, PartOfCaseColumn, ColumnCount };

    explicit SupportingDocumentsDataSource(QObject *parent = nullptr);

    void setRows(QList<CommentRowMap> rows);
    const QList<CommentRowMap> &rows() const { return m_rows; }
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<CommentRowMap> m_rows;
};

} // namespace comments_section

// The "Comments" card of every claim screen: the claim's comments, newest
// first, in a read-only grid, narrowed by part of case, author and day. The
// section keeps only its filters; the comments come from the claim it is
// given, so a newer claim shows under the same filters.
class ClaimDetailsCommentSection : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kPartOfCase = "Part of Case";
    static constexpr const char *kFrom = "From";
    static constexpr const char *kDay = "Day";

    ClaimDetailsCommentSection(ClaimRows comments, std::optional<QStringList> investigators, ClaimTypes claimType,
                               QWidget *parent = nullptr);
    // Any claim record: only its comments are read.
    template <typename Claim>
        requires requires(const Claim &claim) { claim.comments; }
    ClaimDetailsCommentSection(const Claim &claim, std::optional<QStringList> investigators, ClaimTypes claimType,
                               QWidget *parent = nullptr)
        : ClaimDetailsCommentSection(claim.comments, std::move(investigators), claimType, parent)
    {
    }

    // A newer claim or investigator list from the screen (its redraw).
    void setComments(ClaimRows comments);
    template <typename Claim>
    void setClaim(const Claim &claim)
    {
        setComments(claim.comments);
    }
    void setInvestigators(std::optional<QStringList> investigators);

    QList<comments_section::CommentRowMap> extractCommentsFromClaim() const;
    bool shouldIncludeComment(const comments_section::CommentRowMap &row) const;
    static std::optional<QDateTime> parseCommentDate(const QString &text);
    static comments_section::CommentRowMap rowMapOf(const Json &comment);
    QStringList fromFilterOptions() const;
    static QString extractLastTwoWords(const QString &name);
    const QStringList &partOfCaseOptions() const;

    void toggleMainFilter(const QString &filter);
    void onPartOfCaseFilterChanged(const std::optional<QString> &value);
    void onFromFilterChanged(const std::optional<QString> &value);
    QCoro::Task<> pickDayDate();
    void clearAllFilters();

    const QStringList &activeFilters() const { return m_activeFilters; }
    const std::optional<QString> &selectedPartOfCase() const { return m_selectedPartOfCase; }
    const std::optional<QString> &selectedFrom() const { return m_selectedFrom; }
    const std::optional<QDate> &selectedDay() const { return m_selectedDay; }

    comments_section::SupportingDocumentsDataSource *dataSource() const { return m_dataSource; }
    QLabel *entriesLabel() const { return m_entries; }
    QPushButton *filterChip(const QString &filter) const;
    QPushButton *clearAllButton() const { return m_clearAll; }
    QComboBox *partOfCasePicker() const { return m_partPicker; }
    SearchableDropdown *fromPicker() const { return m_fromPicker; }
    QPushButton *dayButton() const { return m_dayButton; }
    comments_section::CommentsGrid *grid() const { return m_grid; }
    // The selectable cell that shows the grid's `row` and `column`; null
    // while that row is not near the view.
    QWidget *cellWidget(int row, int column) const;
    QWidget *emptyBlock() const { return m_emptyBlock; }

private:
    void redraw();

    ClaimRows m_comments;
    std::optional<QStringList> m_investigators;
    ClaimTypes m_claimType;
    QStringList m_activeFilters;
    std::optional<QString> m_selectedPartOfCase;
    std::optional<QString> m_selectedFrom;
    std::optional<QDate> m_selectedDay;
    mutable std::optional<QStringList> m_partOfCaseOptions;

    comments_section::SupportingDocumentsDataSource *m_dataSource;
    QLabel *m_entries;
    QList<QPushButton *> m_chips;
    QPushButton *m_clearAll;
    QWidget *m_partBox;
    QComboBox *m_partPicker;
    QWidget *m_fromBox;
    SearchableDropdown *m_fromPicker;
    QPushButton *m_dayButton;
    comments_section::CommentsGrid *m_grid;
    QWidget *m_emptyBlock;
};
