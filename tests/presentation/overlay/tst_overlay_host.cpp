/*
 * Exercises OverlayHost inside a real MainWindow: message bars, the no-internet top notice, the
 * stacking of content, dialogs, previews and bars, and awaited in-window dialogs with their
 * keyboard and dismissal rules. init builds a fresh window for every test with Clock's interval
 * scale at 0.02, so timed widgets vanish within tens of milliseconds; cleanup destroys the window
 * and then resets the clock. Dialogs are run through runDialog, a coroutine that stores the
 * awaited result in a shared DialogRun. They are closed by OverlayHost::closeDialog, called on any
 * widget inside them, or by Esc and clicks on the scrim.
 */
#include "app/main_window.h"
#include "platform/clock.h"
#include "platform/top_notice.h"
#include "presentation/ui_harness.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "support/await.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Drives a dialog task to its end and keeps its result.
struct DialogRun {
    // Set only after showDialog resumes, so it separates a dialog still open from one that closed
    // with an invalid result.
    bool done = false;
    QVariant result;
};

// options is taken by value, so the coroutine frame keeps its own copy after the caller's
// temporary is gone. Callers hold the returned task in a local for the whole test.
QCoro::Task<> runDialog(OverlayHost *host, QWidget *panel, DialogOptions options, std::shared_ptr<DialogRun> run)
{
    run->result = co_await host->showDialog(panel, options);
    run->done = true;
}

// The label comes before the QLineEdit named field, so the focus checks show that the first
// focusable control gets the focus, not the first widget.
QWidget *panelWithField()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Close claim?")));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    return panel;
}

// A floating window that closes on Esc, as the preview windows do.
class EscapingPreview : public QWidget {
public:
    EscapingPreview() { resize(200, 120); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape) {
            QWidget::keyPressEvent(event);
            return;
        }
        // Accepting keeps Esc from reaching the dialog beneath. hide removes the window from view
        // at once, while deleteLater destroys it only on a later event-loop pass, which is why the
        // checks accept either null or hidden.
        event->accept();
        hide();
        deleteLater();
    }
};

// Returns the index among the parent's children. For sibling widgets this is their stacking order,
// with a higher index drawn above. It requires w to have a parent widget.
int stackIndex(const QWidget *w) { return static_cast<int>(w->parentWidget()->children().indexOf(const_cast<QWidget *>(w))); }

} // namespace

class TestOverlayHost : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt by init for every test so no overlay state carries over;
    // waitingEndsEmptyWhenTheWindowGoes resets it early on purpose.
    std::unique_ptr<MainWindow> m_window;
    OverlayHost *host() const { return m_window->overlayHost(); }

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        // Every Clock interval is multiplied by 0.02: a 4 s bar lasts 80 ms and a 3 s notice 60
        // ms.
        Clock::setIntervalScaleForTesting(0.02);
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        // Reverses init: the window goes first, then Clock is returned to normal timing.
        m_window.reset();
        Clock::reset();
    }

    void messageBarShowsItsColourAndGoesAfterItsDuration_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("color");
        QTest::newRow("success") << int(MessageKind::success) << QColor::fromRgba(0xFF4CAF50);
        QTest::newRow("failure") << int(MessageKind::failure) << QColor::fromRgba(0xFFF44336);
        QTest::newRow("warning") << int(MessageKind::warning) << QColor::fromRgba(0xFFFF9800);
        QTest::newRow("info") << int(MessageKind::info) << QColor::fromRgba(0xFF2196F3);
    }
    // Each row gives a message kind and the background colour its bar must use.
    void messageBarShowsItsColourAndGoesAfterItsDuration()
    {
        QFETCH(int, kind);
        QFETCH(QColor, color);
        QElapsedTimer clock;
        clock.start();
        // 4 s by default, scaled to 80 ms here.
        QPointer<MessageBarWidget> bar = MessageBar::show(m_window.get(), QStringLiteral("Saved"), MessageKind(kind));
        QVERIFY(bar);
        // The bar is already visible when show returns; nothing has to be awaited.
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("Saved"));
        QCOMPARE(bar->background(), color);
        QCOMPARE(bar->accessibleName(), QStringLiteral("Saved"));
        // At the bottom of the window, inside it.
        QVERIFY(bar->geometry().bottom() < host()->height() && bar->geometry().top() > host()->height() / 2);
        // The QPointer turns null once the host deletes the bar after its scaled duration.
        QTRY_VERIFY(bar.isNull());
        // 70 ms rather than 80 leaves room for timer granularity while still proving that the bar
        // was not removed at once.
        QVERIFY(clock.elapsed() >= 70);
    }

    void aNewBarReplacesTheCurrentOneAndItsActionRuns()
    {
        QPointer<MessageBarWidget> first = MessageBar::show(m_window.get(), QStringLiteral("one"), MessageKind::info,
                                                            std::chrono::seconds(8));
        int ran = 0;
        QPointer<MessageBarWidget> second = MessageBar::show(m_window.get(), QStringLiteral("two"), MessageKind::failure,
                                                             std::chrono::seconds(8), QStringLiteral("Retry"),
                                                             [&ran] { ++ran; });
        // The replaced bar may only be hidden here, because its deletion can come on a later pass.
        QVERIFY(first.isNull() || first->isHidden());
        QCOMPARE(host()->currentMessageBar(), second.data());
        auto *retry = second->findChild<QPushButton *>();
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        // The action button runs its callback once. The bar's 8 s lasts 160 ms here, so it is gone
        // soon after either way.
        retry->click();
        QCOMPARE(ran, 1);
        QTRY_VERIFY(second.isNull());
        // Nothing to show for a screen that is gone.
        QVERIFY(!MessageBar::show(nullptr, QStringLiteral("x"), MessageKind::info));
    }

    void noInternetNoticeShowsRedAtTheTopForThreeSeconds()
    {
        QElapsedTimer clock;
        clock.start();
        TopNotice::showNoInternet();
        // showNoInternet is static and needs no window argument; the test reaches the shown widget
        // through the host.
        QPointer<TopNoticeWidget> notice = host()->currentTopNotice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("No internet connection"));
        QCOMPARE(notice->background(), QColor(Qt::red));
        // A notice near the top of the window, unlike message bars, which sit in the lower half.
        QVERIFY(notice->geometry().top() < host()->height() / 4);
        QTRY_VERIFY(notice.isNull());
        QVERIFY(clock.elapsed() >= 55); // 3 s scaled by 0.02
        // Once the window is gone, notices only go to the log.
        m_window.reset();
        // With no window the call must simply return; nothing else is checked.
        TopNotice::showNoInternet();
    }

    void layersKeepTheirOrder()
    {
        auto *preview = new QLabel(QStringLiteral("preview"));
        // The preview is added before the dialog opens, so it is the layer, not the order of
        // insertion, that must keep the later dialog beneath it.
        host()->addToLayer(preview, OverlayHost::Layer::Previews);
        auto run = std::make_shared<DialogRun>();
        auto task = runDialog(host(), panelWithField(), {}, run);
        MessageBarWidget *bar = MessageBar::show(m_window.get(), QStringLiteral("above"), MessageKind::info,
                                                 std::chrono::seconds(8));
        // value(0) gives nullptr when the Dialogs layer is empty, which the next check catches.
        QWidget *dialog = host()->widgetsInLayer(OverlayHost::Layer::Dialogs).value(0);
        QVERIFY(dialog);
        // A dialog opened after the preview still stays below it.
        QVERIFY(stackIndex(dialog) < stackIndex(preview));
        // Expected order from bottom to top: content, dialog, preview, message bar.
        QVERIFY(stackIndex(preview) < stackIndex(bar));
        QVERIFY(stackIndex(host()->content()) < stackIndex(dialog));
        // closeDialog accepts any widget inside the dialog, here its QLineEdit, and returns true
        // when it closed an open dialog.
        QVERIFY(OverlayHost::closeDialog(host()->widgetsInLayer(OverlayHost::Layer::Dialogs).value(0)->findChild<QLineEdit *>()));
        QTRY_VERIFY(run->done);
    }

    void dialogAnswersWithTheResultItWasClosedWith()
    {
        auto run = std::make_shared<DialogRun>();
        QWidget *panel = panelWithField();
        // Tracks whether the host deletes the panel once the dialog has closed.
        QPointer<QWidget> guard = panel;
        auto task = runDialog(host(), panel, {}, run);
        QVERIFY(!run->done);
        // The dialog counts as open as soon as runDialog returns, before the coroutine has any
        // result.
        QCOMPARE(host()->openDialogCount(), 1);
        // The first field takes the focus.
        QTRY_COMPARE(QApplication::focusWidget(), panel->findChild<QLineEdit *>(QStringLiteral("field")));
        // The value passed to closeDialog becomes the awaited result.
        QVERIFY(OverlayHost::closeDialog(panel->findChild<QLineEdit *>(), QStringLiteral("closed")));
        // A second close of the same dialog returns false.
        QVERIFY(!OverlayHost::closeDialog(panel)); // only once
        QTRY_VERIFY(run->done);
        QCOMPARE(run->result.toString(), QStringLiteral("closed"));
        // The panel belongs to the closed dialog and is deleted afterwards, not at once, hence the
        // polling.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(host()->openDialogCount(), 0);
    }

    // Esc and a click on the scrim follow one rule: only while the dialog is
    // dismissible (a dialog whose request runs is not), and through the
    // dialog's own way out where it has one.
    void leavingFollowsOneRule_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("barrier");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("ownWayOut");
        QTest::addColumn<bool>("leaves");
        // Columns: escape sends Esc, barrier sets barrierDismissible, dismissible sets
        // dismissible, ownWayOut installs a leave handler, and leaves is the expected outcome. The
        // last row sends a scrim click to a dialog whose barrier is off, so nothing happens.
        QTest::newRow("Esc") << true << false << true << false << true;
        QTest::newRow("Esc while running") << true << false << false << false << false;
        QTest::newRow("Esc, own way out") << true << false << true << true << true;
        QTest::newRow("click beside") << false << true << true << false << true;
        QTest::newRow("click beside while running") << false << true << false << false << false;
        QTest::newRow("click beside, own way out") << false << true << true << true << true;
        QTest::newRow("click beside a dialog that keeps it") << false << false << true << false << false;
    }
    void leavingFollowsOneRule()
    {
        QFETCH(bool, escape);
        QFETCH(bool, barrier);
        QFETCH(bool, dismissible);
        QFETCH(bool, ownWayOut);
        QFETCH(bool, leaves);
        auto run = std::make_shared<DialogRun>();
        QWidget *panel = panelWithField();
        int asked = 0;
        DialogOptions options;
        options.dismissible = dismissible;
        options.barrierDismissible = barrier;
        if (ownWayOut)
            OverlayHost::setDialogLeave(panel, [&asked] { ++asked; });
        auto task = runDialog(host(), panel, options, run);
        QLineEdit *field = panel->findChild<QLineEdit *>();
        // Esc is sent to the field, so the field must hold the focus first.
        QTRY_VERIFY(field->hasFocus());
        // The Dialogs layer widget serves as the scrim, and the click at (3, 3) is meant to land
        // beside the panel, not on it.
        QWidget *layer = host()->widgetsInLayer(OverlayHost::Layer::Dialogs).value(0);
        const auto leave = [&] {
            if (escape)
                QTest::keyClick(field, Qt::Key_Escape);
            else
                QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
        };
        leave();
        // Gives a close that takes a few event-loop passes time to happen before the checks.
        QTest::qWait(20);
        // The dialog's own way out decides; the layer does not close by itself.
        QCOMPARE(asked, leaves && ownWayOut ? 1 : 0);
        // done becomes true only when the gesture left and no handler took it over.
        QCOMPARE(run->done, leaves && !ownWayOut);
        if (!dismissible) {
            // Once the request has ended the same gesture leaves.
            OverlayHost::setDialogDismissible(field, true);
            leave();
            QTRY_VERIFY(run->done);
        }
        // Rows where the dialog stayed open, or where the handler took the gesture, are closed
        // here, so every row ends with the dialog gone.
        if (!run->done)
            QVERIFY(OverlayHost::closeDialog(field));
        QTRY_VERIFY(run->done);
        // Leaving by a gesture, or by closeDialog with no value, gives an invalid QVariant.
        QVERIFY(!run->result.isValid());
    }

    // Esc closes what is in front: a preview window above the dialog first,
    // then the dialog; a preview that goes with the keyboard hands it back.
    void escapeClosesThePreviewInFrontFirst()
    {
        auto *preview = new EscapingPreview;
        host()->addToLayer(preview, OverlayHost::Layer::Previews);
        QPointer<QWidget> previewGuard(preview);
        auto run = std::make_shared<DialogRun>();
        QWidget *panel = panelWithField();
        auto task = runDialog(host(), panel, {}, run);
        QLineEdit *field = panel->findChild<QLineEdit *>();
        QTRY_VERIFY(field->hasFocus());

        // From the dialog: the preview goes, the dialog stays.
        QTest::keyClick(field, Qt::Key_Escape);
        // EscapingPreview deletes itself later, so it may still exist, hidden.
        QVERIFY(previewGuard.isNull() || previewGuard->isHidden());
        // The same Esc that closed the preview must not also close the dialog.
        QCOMPARE(host()->openDialogCount(), 1);

        // From inside a preview: it goes and the keyboard is back in the dialog.
        auto *second = new EscapingPreview;
        auto *secondField = new QLineEdit(second);
        host()->addToLayer(second, OverlayHost::Layer::Previews);
        // The second preview takes the keyboard away from the dialog field.
        secondField->setFocus();
        QTRY_VERIFY(secondField->hasFocus());
        QTest::keyClick(secondField, Qt::Key_Escape);
        QCOMPARE(host()->openDialogCount(), 1);
        // When the focused preview closes, the host gives the focus back to the dialog's field.
        QTRY_VERIFY(field->hasFocus());

        // A widget in front that does not take Esc leaves it to the dialog.
        auto *still = new QLabel(QStringLiteral("still"));
        host()->addToLayer(still, OverlayHost::Layer::Previews);
        // The label does not take Esc, so the key reaches the dialog and closes it while the label
        // stays shown.
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(run->done);
        QVERIFY(still->isVisible());
    }

    // Tab goes round the dialog's own controls, never to the screen behind;
    // on close the keyboard returns to where it was.
    void keyboardStaysInTheDialogAndComesBack()
    {
        auto *screen = new QWidget;
        auto *screenLayout = new QVBoxLayout(screen);
        auto *opener = new QLineEdit;
        screenLayout->addWidget(opener);
        // A second field on the screen behind the dialog, which Tab must never reach.
        screenLayout->addWidget(new QLineEdit);
        // The opener lives on a navigator screen behind the dialog; its focus is what must come
        // back on close.
        m_window->root()->navigator().push(screen);
        opener->setFocus();
        QTRY_VERIFY(opener->hasFocus());

        auto run = std::make_shared<DialogRun>();
        QWidget *panel = panelWithField();
        auto *second = new QLineEdit;
        panel->layout()->addWidget(second);
        auto task = runDialog(host(), panel, DialogOptions{}, run);
        QLineEdit *first = panel->findChild<QLineEdit *>(QStringLiteral("field"));
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Tab);
        // Tab from the last control wraps to the first instead of leaving the dialog, and Backtab
        // wraps the other way.
        QVERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Backtab);
        QVERIFY(second->hasFocus());

        // Esc on a dismissible dialog closes it, and the focus then returns to the opener.
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(run->done);
        QTRY_VERIFY(opener->hasFocus());
    }

    void waitingEndsEmptyWhenTheWindowGoes()
    {
        auto run = std::make_shared<DialogRun>();
        auto task = runDialog(host(), panelWithField(), {}, run);
        m_window.reset();
        // No QTRY here: destroying the window must end the await synchronously, with an invalid
        // result.
        QVERIFY(run->done);
        QVERIFY(!run->result.isValid());
    }
};

QTEST_MAIN(TestOverlayHost)
#include "tst_overlay_host.moc"
