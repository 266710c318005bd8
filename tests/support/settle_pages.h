#pragma once

#include "presentation/widgets/common/staged_parts.h"
#include "support/wait_bound.h"

#include <QEventLoop>
#include <QTimer>

// Pages are built in turns in the tests as in the app: a page's lower parts
// join it from a real event loop (the stager goes on when the loop is about
// to wait), which QTest::qWait's event processing never reaches.
namespace settle_pages {

// Turns building in turns on for the test program.
inline void buildInTurns() { StagedParts::setEnabled(true); }

// Runs a real event loop until no shown page has a part still to join;
// false when the bound passed first. A page that is not shown (covered by
// another screen) builds nothing meanwhile and is not waited for.
inline bool settle(int timeoutMs = kWaitBoundMs)
{
    if (StagedParts::isSettledOnScreen())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (StagedParts::isSettledOnScreen())
            loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    bound.start(timeoutMs);
    loop.exec();
    return StagedParts::isSettledOnScreen();
}

} // namespace settle_pages
