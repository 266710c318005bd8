#pragma once

#include "presentation/theme/app_theme.h"

#include <QString>
#include <QWidget>

class AppScope;
class SharedLayout;

// A main screen in the common frame whose body is one centred card with a
// heading and a line of text. The dashboards of roles without their own
// content use it, and so do screens until their content arrives.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        // The logo instead of the title text (the dashboards).
        bool logoTitle = false;
        bool showSidebar = true;
        bool isMotor = false;
        bool isHealth = false;
        QString heading;
        QString text;
        TextRole headingRole = TextRole::displaySmall;
    };

    PlaceholderScreen(AppScope &scope, Content content, QWidget *parent = nullptr);

    AppScope &scope() const { return m_scope; }
    SharedLayout *frame() const { return m_frame; }
    const Content &content() const { return m_content; }

private:
    AppScope &m_scope;
    Content m_content;
    SharedLayout *m_frame;
};
