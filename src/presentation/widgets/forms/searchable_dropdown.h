#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

// A field with a pop-up list of texts and a search box that narrows the list
// to the entries containing the typed text, ignoring case. The field shows
// the chosen entry, or its hint while none is chosen.
class SearchableDropdown : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint{};
        QString searchLabel{};
        // Pause after the last keystroke before the list narrows.
        std::chrono::milliseconds searchDelay{0};
        int maxPopupHeight = 350;
    };

    static constexpr const char *kNoDataText = "No data found";

    explicit SearchableDropdown(Options options, QWidget *parent = nullptr);

    // The entries, in order; the chosen entry stays chosen.
    void setItems(const QStringList &items);
    const QStringList &items() const { return m_items; }
    // Shown as the field's value; does not report a choice.
    void setSelectedItem(const std::optional<QString> &item);
    const std::optional<QString> &selectedItem() const { return m_selected; }
    void setHint(const QString &hint);
    // The text the field shows now (the chosen entry or the hint).
    QString displayText() const;

    void showPopup();
    void hidePopup();
    bool isPopupVisible() const;
    // The entries the open list shows after the search.
    QStringList shownItems() const;
    // True while the search matches nothing and "No data found" shows.
    bool showsNoData() const;

    QPushButton *button() const { return m_button; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *listWidget() const { return m_list; }

    // Chooses an entry as a click in the list does: closes the list and
    // reports the choice.
    void choose(const QString &item);

Q_SIGNALS:
    void itemChosen(const QString &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySearch();
    void refreshButton();
    void placePopup();

    Options m_options;
    QStringList m_items;
    std::optional<QString> m_selected;
    QPushButton *m_button;
    QLabel *m_arrow;
    QFrame *m_popup;
    QLabel *m_searchLabel;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_noData;
    QTimer *m_searchTimer;
};
