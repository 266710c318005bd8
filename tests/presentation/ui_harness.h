#pragma once

#include "presentation/theme/app_theme.h"
#include "platform/clipboard.h"
#include "platform/env_file.h"
#include "platform/preferences.h"
#include "support/settle_pages.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Shared set-up of the widget tests: test-mode folders, a preferences store
// in a temporary folder, a loaded configuration, the product's theme, and
// long pages built in turns as the app builds them.
namespace ui_harness {

inline void prepare(const QTemporaryDir &dir, const QString &env = QStringLiteral("BASE_URL=http://127.0.0.1:9"))
{
    QStandardPaths::setTestModeEnabled(true);
    Preferences::setInstance(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    Env::set(EnvFile::parse(env, QStringLiteral("test.env")));
    AppTheme::lightTheme().apply(*qApp);
    settle_pages::buildInTurns();
}

// A clipboard that records what was copied and can be told to fail.
class RecordingClipboard : public Clipboard {
public:
    struct Log {
        QStringList copies;
        bool fail = false;
    };
    explicit RecordingClipboard(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    void setText(const QString &text) override;
    QString text() const override { return m_log->copies.isEmpty() ? QString() : m_log->copies.last(); }

private:
    std::shared_ptr<Log> m_log;
};

inline std::shared_ptr<RecordingClipboard::Log> installRecordingClipboard()
{
    auto log = std::make_shared<RecordingClipboard::Log>();
    Clipboard::setInstance(std::make_unique<RecordingClipboard>(log));
    return log;
}

} // namespace ui_harness

#include "core/exceptions/text_exception.h"

inline void ui_harness::RecordingClipboard::setText(const QString &text)
{
    if (m_log->fail)
        throw TextException::withMessage(QStringLiteral("clipboard is locked"));
    m_log->copies << text;
}
