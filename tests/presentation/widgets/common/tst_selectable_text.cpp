/*
 * Tests the selectable text widgets and the clipboard helper inside a real main window, whose
 * overlay host shows the message bars that confirm or report a copy. init gives each test a fresh
 * window and a recording clipboard. cleanup tears both down and resets the clock, so a timer scale
 * set by one test does not reach the next. page() lazily builds one shown widget with a vertical
 * layout inside the overlay host, standing for the screen that copies, and bar() reads the host's
 * current message bar. The copy tests compare the recorded copies with the bar's text and colour.
 */
#include "app/main_window.h"
#include "platform/clock.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/common/clipboard_helper.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/widgets/common/cached_height_label.h"
#include "presentation/widgets/common/selectable_text.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

class TestSelectableText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<ui_harness::RecordingClipboard::Log> m_clipboard;
    // Owned by the overlay host once made, so it is only borrowed here; cleanup nulls it before
    // the window goes, so page() never hands back a deleted widget.
    QWidget *m_page = nullptr;

    // A widget inside the window, standing for the screen that asks.
    QWidget *page()
    {
        if (!m_page) {
            // Parented inside the window so copies made from it can show a bar there, unlike the
            // null parent in the failure test; 600 by 300 leaves room for the parts the tests add.
            m_page = new QWidget(m_window->overlayHost());
            m_page->setGeometry(0, 0, 600, 300);
            new QVBoxLayout(m_page);
            m_page->show();
        }
        return m_page;
    }
    MessageBarWidget *bar() const { return m_window->overlayHost()->currentMessageBar(); }

private Q_SLOTS:
    void initTestCase() { ui_harness::prepare(m_dir); }
    void init()
    {
        // A fresh recording clipboard for each test, so the copies compared below hold only that
        // test's own copies.
        m_clipboard = ui_harness::installRecordingClipboard();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        // Drops the recording clipboard installed in init; Clock::reset undoes any interval scale
        // a test set.
        Clipboard::setInstance(nullptr);
        Clock::reset();
    }

    void copyConfirmsWhatWasCopied_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString fifty(50, QLatin1Char('a'));
        // Fifty characters is the longest text shown whole; at 51 the bar shows the first 50
        // followed by "...".
        QTest::newRow("50 whole") << fifty << QString("Copied to clipboard: " + fifty);
        QTest::newRow("51 cut") << fifty + "b" << QString("Copied to clipboard: " + fifty + "...");
        QTest::newRow("empty") << "" << "Copied to clipboard: ";
        // Fifty-one copies of one accented letter are 51 characters, so the cut falls after 50 of
        // them, just as it does for ASCII.
        QTest::newRow("non-ascii counts characters") << QString(51, QChar(0x00E9))
                                                     << QString("Copied to clipboard: " + QString(50, QChar(0x00E9)) + "...");
    }
    void copyConfirmsWhatWasCopied()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        ClipboardHelper::copyToClipboard(text, page());
        QCOMPARE(m_clipboard->copies, QStringList{text});
        QVERIFY(bar());
        QCOMPARE(bar()->text(), shown);
        QCOMPARE(bar()->background(), QColor::fromRgba(0xFF4CAF50));
    }

    void confirmationGoesAfterTwoSeconds()
    {
        // Timers run at a twentieth of their length, so the wait is about 100 ms instead of two
        // seconds; the 90 ms floor below allows for a coarse timer firing slightly early.
        Clock::setIntervalScaleForTesting(0.05);
        QElapsedTimer clock;
        clock.start();
        ClipboardHelper::copyToClipboard(QStringLiteral("CLM-7"), page());
        // The QPointer turns null when the bar is deleted, which is how its timed close is seen.
        QPointer<MessageBarWidget> shown = bar();
        QVERIFY(shown);
        QTRY_VERIFY(shown.isNull());
        QVERIFY(clock.elapsed() >= 90); // 2 s scaled by 0.05
    }

    void failedCopyShowsRedAndClosedScreensSeeNothing()
    {
        m_clipboard->fail = true;
        ClipboardHelper::copyToClipboard(QStringLiteral("x"), page());
        QVERIFY(bar());
        QCOMPARE(bar()->text(), QStringLiteral("Failed to copy to clipboard: Exception: clipboard is locked"));
        QCOMPARE(bar()->background(), QColor::fromRgba(0xFFF44336));
        // Dismissed so the later check finds no bar left over from this copy.
        bar()->dismiss();

        m_clipboard->fail = false;
        // A null parent still copies but shows no bar; polling gives the dismissed bar time to go.
        ClipboardHelper::copyToClipboard(QStringLiteral("y"), nullptr);
        QCOMPARE(m_clipboard->copies, QStringList{QStringLiteral("y")});
        QTRY_VERIFY(!bar());
    }

    void pathTextCopiesThePathNotTheName()
    {
        auto *path = new SelectablePathText(QStringLiteral("report.pdf"), QStringLiteral("/cases/CLM-1/report.pdf"));
        page()->layout()->addWidget(path);
        QCOMPARE(path->toolTip(), QStringLiteral("/cases/CLM-1/report.pdf\n\nClick to copy path"));
        // The click lands 5 px in, at mid height, on the shown name, yet the copy and the bar both
        // carry the full path.
        QTest::mouseClick(path, Qt::LeftButton, {}, QPoint(5, path->height() / 2));
        QCOMPARE(m_clipboard->copies, QStringList{QStringLiteral("/cases/CLM-1/report.pdf")});
        QVERIFY(bar()->text().endsWith(QStringLiteral("/cases/CLM-1/report.pdf")));

        // A long name stays on one line; the tooltip still holds the whole path.
        const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".pdf");
        auto *narrow = new SelectablePathText(longName, QStringLiteral("/p/") + longName);
        // At 120 px a 204-character name would wrap if allowed; the height check of under two line
        // spacings proves it stays on one line.
        narrow->setFixedWidth(120);
        page()->layout()->addWidget(narrow);
        QCoreApplication::processEvents();
        QVERIFY(!narrow->wordWrap());
        QVERIFY(narrow->height() < 2 * narrow->fontMetrics().lineSpacing());
        QVERIFY(narrow->toolTip().startsWith(QStringLiteral("/p/") + longName));
    }

    void textsAreSelectableButNeverEditableOrMarkup()
    {
        SelectableDataText data(QStringLiteral("<b>bold?</b>"));
        SelectableFormText form(QStringLiteral("f"));
        SelectableHeaderText header(QStringLiteral("h"));
        SelectableErrorText error(QStringLiteral("Failed"));
        for (SelectableTextWidget *w : std::initializer_list<SelectableTextWidget *>{&data, &form, &header, &error}) {
            // Mouse selection only: no caret, no editing.
            QCOMPARE(w->textInteractionFlags(), Qt::TextInteractionFlags(Qt::TextSelectableByMouse));
            QCOMPARE(w->textFormat(), Qt::PlainText);
        }
        QCOMPARE(data.text(), QStringLiteral("<b>bold?</b>"));
        QCOMPARE(header.selectionColor().alpha(), 77); // black at 30 %
        QCOMPARE(data.selectionColor().alpha(), 51);   // black at 20 %
        QCOMPARE(error.palette().color(QPalette::WindowText), QColor::fromRgba(0xFFF44336));
        QCOMPARE(data.font().pixelSize(), 14);
        QCOMPARE(form.font().pixelSize(), 12);
        // The third argument caps the text at two lines, so its maximum height is at most two line
        // spacings, with 2 px of slack.
        SelectableDataText limited(QStringLiteral("one two three four five six seven eight nine ten"), std::nullopt, 2);
        QVERIFY(limited.maximumHeight() <= 2 * limited.fontMetrics().lineSpacing() + 2);
    }

    // The height a text needs at a width is remembered, but never past a
    // change of what it depends on: it is always a plain label's answer.
    void heightForWidthFollowsTheTextAndFont_data()
    {
        QTest::addColumn<bool>("selectable");
        QTest::newRow("selectable text") << true;
        QTest::newRow("plain wrapped label") << false;
    }

    void heightForWidthFollowsTheTextAndFont()
    {
        QFETCH(bool, selectable);
        std::unique_ptr<CachedHeightLabel> text;
        if (selectable)
            text = std::make_unique<SelectableTextWidget>(QStringLiteral("Short"));
        else
            text = std::make_unique<CachedHeightLabel>(QStringLiteral("Short"));
        text->setWordWrap(true);
        QLabel plain;
        plain.setTextInteractionFlags(text->textInteractionFlags());
        plain.setWordWrap(true);
        auto sameAsPlain = [&] {
            plain.setText(text->text());
            plain.setFont(text->font());
            // Widths are asked out of order and repeated (120 and 40 again after 400), so a
            // remembered height that was stale or filed under the wrong width would differ from
            // the plain label's.
            for (const int width : {40, 120, 400, 120, 40}) {
                if (text->heightForWidth(width) != plain.heightForWidth(width))
                    return false;
            }
            return true;
        };
        QVERIFY(sameAsPlain());
        const int shortHeight = text->heightForWidth(40);
        text->setText(QStringLiteral("A much longer text that wraps over several lines at a narrow width"));
        QVERIFY(text->heightForWidth(40) > shortHeight);
        QVERIFY(sameAsPlain());
        QFont larger = text->font();
        // A font set in pixels reports a point size of -1, so the doubling goes through whichever
        // unit the font actually uses.
        if (larger.pointSizeF() > 0)
            larger.setPointSizeF(larger.pointSizeF() * 2);
        else
            larger.setPixelSize(larger.pixelSize() * 2);
        const int before = text->heightForWidth(120);
        text->setFont(larger);
        QVERIFY(sameAsPlain());
        QVERIFY(text->heightForWidth(120) > before);
        // Margins change the needed height too; the remembered answer must follow them just as it
        // follows text and font.
        text->setContentsMargins(0, 10, 0, 10);
        plain.setContentsMargins(0, 10, 0, 10);
        QVERIFY(sameAsPlain());
    }

    void claimFieldSplitsTwoFifthsToThreeFifths()
    {
        const QString value = QStringLiteral("A value long enough that it has to wrap inside its three fifths of the row");
        auto *field = new SelectableClaimField(QStringLiteral("Insured"), value);
        page()->layout()->addWidget(field);
        // At 508 px the check below asks that label width times 3 be within 6 of value width times
        // 2, the 2:3 split; for example, 200 and 300 give 600 and 600.
        field->setFixedWidth(508);
        QCoreApplication::processEvents();
        // activate() applies the layout now, so the widths read next reflect the fixed width
        // rather than the widget's earlier size.
        field->layout()->activate();
        QCOMPARE(field->valueText()->toolTip(), value);
        const int labelWidth = field->labelText()->width();
        const int valueWidth = field->valueText()->width();
        QVERIFY(qAbs(labelWidth * 3 - valueWidth * 2) <= 6);
        QVERIFY(field->valueText()->wordWrap());
        QCOMPARE(field->labelText()->font().weight(), QFont::Bold);
    }
};

QTEST_MAIN(TestSelectableText)
#include "tst_selectable_text.moc"
