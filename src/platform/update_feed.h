#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One version offered by the update feed.
struct UpdateEntry {
    QString version;
    // Where the installer is downloaded from.
    QString url;
    // SHA-256 of the installer, 64 hexadecimal digits.
    QString sha256;
    QString notes;
    bool operator==(const UpdateEntry &) const = default;
};

// The update feed: a JSON document on the deployment's update server
// (UPDATE_FEED_URL in .env, its path ending in "/updates/app-archive.json"):
//
//   {"versions": [{"version": "1.2.0", "url": "https://.../velmo-1.2.0.exe",
//                  "sha256": "<64 hex digits>", "notes": "What changed"}]}
//
// Downloads are verified against their SHA-256 and a mismatch is deleted.
// Nothing downloaded is ever run: installing is the user's own step.
struct UpdateFeed {
    static QString configuredUrl();

    // The usable entries of a feed; a malformed entry (and one whose url is
    // not https, unless `plainHttpAllowed`) is skipped and logged. Throws
    // "FormatException: ..." when the document is not a feed at all.
    static QList<UpdateEntry> parse(const QByteArray &json, bool plainHttpAllowed = false);
    // Numeric comparison of dotted versions ("1.10.0" > "1.9.2"); a missing
    // part counts as 0 and a part that is not a number as -1.
    static int compareVersions(const QString &a, const QString &b);
    // The newest entry newer than `current`, none when there is none.
    static std::optional<UpdateEntry> newestAfter(const QList<UpdateEntry> &entries, const QString &current);

    // Reads the feed. It must be https unless its address is a loopback
    // address (the local backend), whose entries may then be plain http too.
    // Throws on a connection failure, a status other than 200 or a document
    // that is not a feed; no error names the feed's address.
    static QCoro::Task<QList<UpdateEntry>> fetch(QString url);
    // What the user reads when fetch failed. A feed that could not be
    // reached (no connection, a broken line, no answer in time) is told
    // apart from one that answered with something that is not a feed (a
    // status other than 200, a body that cannot be read).
    static QString failureText(const std::exception &error);

    struct Download {
        bool verified = false;
        QString filePath;
        QString error;
    };
    // Streams the entry's installer (https, or http from a loopback address)
    // into a temporary file in `folder` and checks its SHA-256 before the
    // file takes its name (" (1)" added when the name is taken): a download
    // that does not match is deleted and reported; a failure leaves no
    // partial file. Never throws.
    static QCoro::Task<Download> download(UpdateEntry entry, QString folder,
                                          std::function<void(qint64 received, qint64 total)> progress = {});

    // The version the user chose to skip (kept in the preferences store).
    static QString skippedVersion();
    static void skipVersion(const QString &version);
};
