#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The deployment's .env file: KEY=VALUE lines, "#" comments, optional
// "export " prefix, single or double quotes.
class EnvFile {
public:
    // Throws a TextException naming the file when it cannot be read.
    static EnvFile load(const QString &path);
    static EnvFile parse(const QString &text, const QString &sourceName = {});

    std::optional<QString> value(const QString &key) const;
    bool isEmpty() const { return m_values.isEmpty(); }
    const QString &sourceName() const { return m_source; }

private:
    QHash<QString, QString> m_values;
    QString m_source;
};

// The configuration loaded at start-up, read by the services.
class Env {
public:
    static void set(EnvFile file);
    static bool isLoaded();
    // Throws a TextException when nothing was loaded yet.
    static std::optional<QString> value(const QString &key);
    static void resetForTesting();
};
