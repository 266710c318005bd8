/*
 * Gives every fuzz target one Qt application for the whole process, turns the raw fuzz input into
 * a QByteArray, and turns a failed expectation into a report and an abort. setUp must run before
 * any Qt object is made. Its static flag makes later calls return at once, so the gui choice of
 * the first call holds for the process.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

void Fuzz::setUp(bool gui)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Offscreen is set only when no platform was chosen, so a run can still pick another one.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because argc and argv must stay valid for as long as the application object that was
    // given them lives.
    static int argc = 1;
    static char name[] = "velmo_fuzz";
    static char *argv[] = {name, nullptr};
    // Lives until exit: every input reuses it.
    static std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=true"));
    qInstallMessageHandler(dropMessage);
}

QByteArray Fuzz::bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

void Fuzz::expect(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "Fuzz expectation failed: %s\n", what);
    std::abort();
}
