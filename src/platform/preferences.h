#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// The key-value preferences store: an INI file in the app-config folder.
// A damaged file is detected on open, removed and recreated empty.
class Preferences {
public:
    explicit Preferences(const QString &filePath);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The application's store (created on first use in the app-config folder).
    static Preferences &instance();
    static QString defaultFilePath();
    // Replaces the shared store, e.g. with one over a test file.
    static void setInstance(std::unique_ptr<Preferences> store);

    std::optional<QString> getString(const QString &key) const;
    // Returns false when the store could not be written.
    bool setString(const QString &key, const QString &value);
    bool remove(const QString &key);
    bool contains(const QString &key) const;
    QStringList keys() const;
    bool clear();

    const QString &filePath() const { return m_filePath; }
    // True when the file was found damaged and recreated at open.
    bool wasRecovered() const { return m_recovered; }

private:
    bool sync();
    void open();

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
    bool m_recovered = false;
};
