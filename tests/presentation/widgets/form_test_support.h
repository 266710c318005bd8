#pragma once

#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/overlay_host.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QTest>

// The main window of a widget test: the overlay host with the widget under
// test as its content, so message bars and in-window dialogs show as in the app.
class TestWindow {
public:
    explicit TestWindow(QWidget *content)
    {
        m_host.resize(1100, 900);
        m_host.setContent(content);
        m_host.show();
        (void)QTest::qWaitForWindowExposed(&m_host);
    }

    ~TestWindow()
    {
        // Layers first, while the host's own bookkeeping is still whole.
        const QList<QWidget *> children = m_host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children)
            delete child;
    }
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    OverlayHost &host() { return m_host; }

    QString messageText() const
    {
        const MessageBarWidget *bar = m_host.currentMessageBar();
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    QColor messageColor() const
    {
        const MessageBarWidget *bar = m_host.currentMessageBar();
        return bar ? bar->background() : QColor();
    }

    // The dialog panel open now (the most recent), or null.
    template <typename Panel = ActionDialogPanel>
    Panel *openPanel() const
    {
        Panel *found = nullptr;
        for (Panel *panel : m_host.findChildren<Panel *>()) {
            if (panel->isVisible())
                found = panel;
        }
        return found;
    }

    template <typename Panel = ActionDialogPanel>
    Panel *waitForPanel(int timeoutMs = 3000) const
    {
        (void)QTest::qWaitFor([this] { return openPanel<Panel>() != nullptr; }, timeoutMs);
        return openPanel<Panel>();
    }

    // Also lets the code that awaited the dialog carry on (it resumes queued).
    bool waitForNoDialog(int timeoutMs = 3000)
    {
        const bool closed = QTest::qWaitFor([this] { return m_host.openDialogCount() == 0; }, timeoutMs);
        QTest::qWait(20);
        return closed;
    }

    // Clicks a button once layouts have given it a place (they settle over
    // a few event-loop rounds after the widget tree changes).
    static void click(QWidget *button)
    {
        QVERIFY(button);
        (void)QTest::qWaitFor([button] { return button->isVisible() && !button->size().isEmpty(); }, 3000);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A button of `parent` by its text.
    static QAbstractButton *button(const QWidget *parent, const QString &text)
    {
        for (QAbstractButton *b : parent->findChildren<QAbstractButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

private:
    OverlayHost m_host;
};
