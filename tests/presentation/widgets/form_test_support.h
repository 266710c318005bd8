#pragma once

#include "presentation/overlay/action_dialog_panel.h"
#include "presentation/overlay/overlay_host.h"
#include "support/settle_pages.h"
#include "support/wait_bound.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <chrono>

// The widgets of `part` that stand after `later` in their window's focus
// chain (also those that take no focus or give it to another), described:
// Tab reaches them only after `later`, which stands after `part` on screen.
inline QStringList standingAfter(const QWidget *later, const QWidget *part)
{
    QStringList after;
    const QWidget *window = later->window();
    bool passed = false;
    for (const QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        passed = passed || w == later;
        if (passed && part->isAncestorOf(w)) {
            const auto *label = qobject_cast<const QLabel *>(w);
            after << QStringLiteral("%1 %2 [%3]").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                      label ? label->text() : w->accessibleName());
        }
    }
    return after;
}

// A page holding `part` and, after it, a stand-in for a screen's side bar:
// Tab reaches the side bar after everything the part draws, and what the
// part draws anew must stand before it (see standingAfter).
struct PageWithSideBar {
    QWidget *page;
    QPushButton *sideBar;
};
inline PageWithSideBar pageWithSideBar(QWidget *part)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(part);
    auto *sideBar = new QPushButton(QStringLiteral("Side bar"));
    column->addWidget(sideBar);
    return {page, sideBar};
}

// The main window of a widget test: the overlay host with the widget under
// test as its content, so message bars and in-window dialogs show as in the app.
class TestWindow {
public:
    explicit TestWindow(QWidget *content)
    {
        QObject::connect(&m_host, &OverlayHost::messageBarShown, &m_host, [this](MessageBarWidget *bar) {
            m_shown.append({bar->text(), bar->background(), bar->hasIcon(), bar->duration()});
        });
        m_host.resize(1100, 900);
        m_host.setContent(content);
        m_host.show();
        (void)QTest::qWaitForWindowExposed(&m_host);
        // A page's lower parts have joined it before the test looks; a
        // page that never settles fails the test that showed it.
        if (!settle_pages::settle())
            QTest::qFail("the shown page's parts did not all join it in time", __FILE__, __LINE__);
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
    // The bars shown so far, even those whose time is up: on a busy machine
    // a bar with shortened test timers can be gone before the test looks.
    QStringList shownMessages() const
    {
        QStringList texts;
        for (const ShownMessage &shown : m_shown)
            texts << shown.text;
        return texts;
    }
    QString lastMessage() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    QColor lastMessageColor() const { return m_shown.isEmpty() ? QColor() : m_shown.last().background; }
    bool lastMessageHasIcon() const { return !m_shown.isEmpty() && m_shown.last().hasIcon; }
    std::chrono::milliseconds lastMessageDuration() const
    {
        return m_shown.isEmpty() ? std::chrono::milliseconds(0) : m_shown.last().duration;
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
    Panel *waitForPanel(int timeoutMs = kWaitBoundMs) const
    {
        (void)QTest::qWaitFor([this] { return openPanel<Panel>() != nullptr; }, timeoutMs);
        return openPanel<Panel>();
    }

    // Also lets the code that awaited the dialog carry on (it resumes queued).
    bool waitForNoDialog(int timeoutMs = kWaitBoundMs)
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
        // A button on a bar may go with its bar while the wait runs.
        const QPointer<QWidget> held(button);
        (void)QTest::qWaitFor([held] { return !held || (held->isVisible() && !held->size().isEmpty()); }, kWaitBoundMs);
        QVERIFY2(held, "the button went before it could be clicked");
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
    struct ShownMessage {
        QString text;
        QColor background;
        bool hasIcon = false;
        std::chrono::milliseconds duration{0};
    };
    QList<ShownMessage> m_shown;
};
