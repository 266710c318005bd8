#pragma once

#include "core/enums/claim_types.h"
#include "core/utils/json.h"
#include "presentation/cubits/claim_logs/logs_bloc.h" // QPointer needs the complete type

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
struct LogsState;

// The activity-log panel beside the side bar's rail: the rows LogsBloc
// publishes for the side bar's line, a claim-number search, a refresh button
// and a copy button per row.
class LogsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    // Cards built at a time, a little over a panel's height of them on a
    // common screen: the rest are built as the list is scrolled towards
    // them, so a search through a long log does not stall the window. A
    // batch a turn goes on until the cards fill the panel and a panel's
    // height beyond, whatever its height.
    static constexpr int cardBatch = 12;

    // Without a bloc the panel uses the LogsBloc of the application root it
    // is placed in, looked up whenever it moves.
    explicit LogsWidget(ClaimTypes claimType, LogsBloc *bloc = nullptr, QWidget *parent = nullptr);
    ~LogsWidget() override;

    // Makes the side bar open this panel.
    static void installInSideBar();

    ClaimTypes claimType() const { return m_claimType; }
    static QString titleOf(ClaimTypes claimType);
    // The document name of a completion message, or nothing.
    static std::optional<QString> extractIfCompletedDocument(const std::optional<QString> &message);

    QLineEdit *searchField() const { return m_search; }
    QAction *clearAction() const { return m_clear; }
    QToolButton *refreshButton() const { return m_refresh; }
    QString title() const;
    // Which view the list area shows: "loading", "error", "empty" or "list".
    QString currentView() const;
    QString errorText() const;
    // The rows shown as cards, in order.
    int cardCount() const;
    QWidget *card(int index) const;
    LogsBloc *bloc() const { return m_bloc; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookUpBloc();
    void attach(LogsBloc *bloc);
    void render();
    void showRows(const LogRows &rows);
    void appendCards(int count);
    // Builds the next batch while the cards end less than a panel's height
    // below what is shown, and looks again in the next turn.
    void fillView();
    void fillViewSoon();
    void clearSearch();
    void refresh();
    QWidget *buildCard(const LogRow &row);
    void copyClaimNumber(const QString &claimNumber);

    ClaimTypes m_claimType;
    QPointer<LogsBloc> m_bloc;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_title = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_emptyView = nullptr;
    QScrollArea *m_listView = nullptr;
    QWidget *m_cardsHost = nullptr;
    QVBoxLayout *m_cards = nullptr;
    bool m_fillPosted = false;
    QList<QWidget *> m_cardWidgets;
    // The rows the list was built from; a state with the same rows keeps the
    // cards (and the scroll position).
    std::optional<LogRows> m_shownRows;
};
