/*
 * Parses an env file into a key-to-value hash and keeps one parsed file as the process-wide
 * configuration. load reads the file as UTF-8 and hands it to parse. Env::set stores the result,
 * and Env::value throws until something has been set.
 */
#include "platform/env_file.h"

#include "core/exceptions/text_exception.h"

#include <QFile>

#include <memory>

EnvFile EnvFile::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw TextException::withMessage(
            QStringLiteral("Configuration file %1 could not be read: %2").arg(path, file.errorString()));
    return parse(QString::fromUtf8(file.readAll()), path);
}

EnvFile EnvFile::parse(const QString &text, const QString &sourceName)
{
    EnvFile env;
    env.m_source = sourceName;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no '=' at all, or one that starts with it, has no key and is skipped. "A =
        // b" gives key A after trimming.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // A quoted value keeps its inner spaces and any # inside it, and text after the closing
        // quote is dropped: NAME="x # y" z gives x # y.
        if (!value.isEmpty() && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))) {
            const QChar quote = value.front();
            if (quote == QLatin1Char('"')) {
                // Read up to the closing quote; \" and \\ inside stand for
                // themselves, \n for a line break.
                QString read;
                for (qsizetype i = 1; i < value.size(); ++i) {
                    const QChar c = value.at(i);
                    if (c == QLatin1Char('"'))
                        break;
                    // A backslash before any other character, or at the end of the value, is kept
                    // as written, so \t stays two characters. A double quote that is never closed
                    // reads to the end of the line.
                    if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                        const QChar next = value.at(i + 1);
                        if (next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                            read += next;
                            ++i;
                            continue;
                        }
                        if (next == QLatin1Char('n')) {
                            read += QLatin1Char('\n');
                            ++i;
                            continue;
                        }
                    }
                    read += c;
                }
                value = read;
            } else {
                const qsizetype end = value.indexOf(quote, 1);
                // Single quotes take no escapes. Without a closing quote, the rest of the line is
                // kept.
                value = end > 0 ? value.mid(1, end - 1) : value.mid(1);
            }
        } else {
            // An unquoted value ends at a " #" comment.
            const qsizetype comment = value.indexOf(QLatin1String(" #"));
            // Only a space before # starts a comment: A=b #c gives b, while A=b#c keeps b#c.
            if (comment >= 0)
                value = value.left(comment).trimmed();
        }
        // A later line for the same key replaces the earlier one. A= stores an empty string, which
        // value() returns rather than nullopt.
        env.m_values.insert(key, value);
    }
    return env;
}

std::optional<QString> EnvFile::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

namespace {
std::unique_ptr<EnvFile> &loaded()
{
    static std::unique_ptr<EnvFile> env;
    return env;
}
} // namespace

void Env::set(EnvFile file) { loaded() = std::make_unique<EnvFile>(std::move(file)); }

bool Env::isLoaded() { return loaded() != nullptr; }

std::optional<QString> Env::value(const QString &key)
{
    if (!loaded())
        throw TextException::withMessage(QStringLiteral("Configuration is not initialised"));
    return loaded()->value(key);
}

void Env::resetForTesting() { loaded().reset(); }
