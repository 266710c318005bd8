/*
 * Shared fixture for the closed-claim page tests. start creates a backend that answers the page's
 * side requests with empty lists, writes BASE_URL and APPOINTMENT_TOKEN, signs the user in, points
 * Folders at a Downloads directory inside the temporary directory, and shows the window. stop
 * undoes these steps in reverse: the window goes before the backend, and the Folders instance, the
 * clock and the session are reset. openReopenDialog clicks Reopen and waits for the dialog inside
 * the overlay host.
 */
#pragma once

#include "app/claim_management_app.h"
#include "app/main_window.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "presentation/navigation/navigator.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/screens/shared/closed_claim_detail_screen.h"
#include "presentation/ui_harness.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "support/fake_backend.h"
#include "support/test_session.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the closed claim page tests share: the whole window over a fake
// backend, a signed-in user, an injected Downloads folder and the reopen dialog.
namespace closed_page_test {

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<MainWindow> window;

    // A fresh backend answering the page's side requests; the user signed in.
    void start(const QString &userName, const QString &role, const QString &token)
    {
        backend = std::make_unique<FakeBackend>();
        backend->onJson("GET", "/api/fetch-all-investigators", 200, "[]");
        backend->onJson("GET", "/api/get-uploaded-files-list", 200, R"({"files": []})");
        ui_harness::prepare(dir, QStringLiteral("BASE_URL=%1\nAPPOINTMENT_TOKEN=appt").arg(backend->baseUrl()));
        AuthService::resetBaseUrl();
        AuthService::instance().setSessionForTesting(test_session::user(userName, role), token);
        QDir().mkpath(dir.filePath("Downloads"));
        Folders::setInstance(std::make_unique<FixedFolders>(dir.filePath("Downloads")));
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void stop()
    {
        window.reset();
        // Lets 50 ms of pending events and requests settle between the window's destruction and
        // the backend's.
        QTest::qWait(50);
        backend.reset();
        Folders::setInstance(nullptr);
        Clock::reset();
        AuthService::instance().setSessionForTesting(std::nullopt, std::nullopt);
    }

    Navigator &navigator() const { return window->root()->navigator(); }

    QString barText() const
    {
        const MessageBarWidget *bar = window->overlayHost()->currentMessageBar();
        // Unlike the login tests' helper, this returns the bar's text even when the bar is hidden.
        return bar ? bar->text() : QString();
    }

    // Presses "Reopen Claim" and waits for the dialog.
    ReopenClaimDialog *openReopenDialog(ClosedClaimDetailScreen *page) const
    {
        QTest::mouseClick(page->reopenButton(), Qt::LeftButton);
        ReopenClaimDialog *dialog = nullptr;
        // QTRY_VERIFY returns on failure, which only compiles in a void function. The lambda
        // absorbs that return, so on failure this function returns null.
        [&] { QTRY_VERIFY((dialog = window->overlayHost()->findChild<ReopenClaimDialog *>())); }();
        return dialog;
    }
};

} // namespace closed_page_test
