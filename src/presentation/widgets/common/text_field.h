#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;

// A labelled text field of the sign-in, registration and settings forms: a
// caption above, a line edit with a leading icon, and a check message in red
// below that shows only when set. A hidden field has an eye action that
// shows or hides the text; Tab skips it.
class TextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString caption;
        QString placeholder;
        // Resource path of the leading icon, e.g. ":/svg/person.svg".
        QString icon;
        bool hidden = false;
    };

    explicit TextField(const Options &options, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    void clear() { m_edit->clear(); }

    void setError(const std::optional<QString> &message);
    std::optional<QString> error() const { return m_errorText; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *captionLabel() const { return m_caption; }

    bool isTextHidden() const { return m_edit->echoMode() == QLineEdit::Password; }
    void setTextHidden(bool hidden);
    QAction *visibilityAction() const { return m_eye; }

private:
    QLineEdit *m_edit;
    QLabel *m_caption = nullptr;
    QLabel *m_error;
    QAction *m_eye = nullptr;
    std::optional<QString> m_errorText;
};
