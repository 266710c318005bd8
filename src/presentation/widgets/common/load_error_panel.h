#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// What a list shows when it could not be loaded: an error icon, a title
// ("Error loading files"), the reason and a "Retry" button. A failed load
// never reads as an empty list.
class LoadErrorPanel : public QWidget {
    Q_OBJECT
public:
    LoadErrorPanel(const QString &title, const QString &reason, QWidget *parent = nullptr);

    QString title() const;
    QString reason() const;
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_reason = nullptr;
    QPushButton *m_retry = nullptr;
};
