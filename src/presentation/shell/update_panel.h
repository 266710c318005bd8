#pragma once

#include "platform/update_feed.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class SelectablePathText;

// The self-updater's panel: empty unless the feed offers a newer version
// the user has not skipped. The user may skip it or download it; the
// download is verified against its SHA-256 and the verified file is shown
// (never run: installing is the user's own step).
class UpdatePanel : public QWidget {
    Q_OBJECT
public:
    enum class Phase { empty, offered, downloading, verified, failed };

    UpdatePanel(QString currentVersion, QString feedUrl, QWidget *parent = nullptr);

    // Reads the feed again. None when the feed was read (whether or not it
    // offers anything); otherwise what the user is told: the feed is not
    // configured, could not be reached, or answered with no feed.
    QCoro::Task<std::optional<QString>> check();
    // Downloads the offered version into the Downloads folder.
    QCoro::Task<> download();
    void skip();

    Phase phase() const { return m_phase; }
    std::optional<UpdateEntry> offer() const { return m_offer; }
    QString feedUrl() const { return m_feedUrl; }
    QString downloadedFile() const { return m_file; }
    QString statusText() const;

    QPushButton *downloadButton() const { return m_download; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *showFolderButton() const { return m_showFolder; }
    QProgressBar *progressBar() const { return m_progress; }

    // Opens the folder of a verified download (tests replace it).
    void setFolderOpener(std::function<void(const QString &folder)> opener) { m_openFolder = std::move(opener); }

Q_SIGNALS:
    void phaseChanged(UpdatePanel::Phase phase);

private:
    void setPhase(Phase phase);

    QString m_currentVersion;
    QString m_feedUrl;
    Phase m_phase = Phase::empty;
    std::optional<UpdateEntry> m_offer;
    QString m_file;
    QLabel *m_title;
    QLabel *m_notes;
    QLabel *m_status;
    QProgressBar *m_progress;
    SelectablePathText *m_path;
    QPushButton *m_download;
    QPushButton *m_skip;
    QPushButton *m_showFolder;
    std::function<void(const QString &)> m_openFolder;
};
