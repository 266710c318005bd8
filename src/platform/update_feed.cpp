#include "platform/update_feed.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "platform/env_file.h"
#include "platform/http_sender.h"
#include "platform/preferences.h"
#include "platform/safe_file_name.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {
const QString skippedKey = QStringLiteral("skipped_update_version");

bool isSha256(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text).hasMatch();
}

bool isVersion(const QString &text)
{
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$"));
    return version.match(text).hasMatch();
}
} // namespace

QString UpdateFeed::configuredUrl()
{
    if (!Env::isLoaded())
        return {};
    return Env::value(QStringLiteral("UPDATE_FEED_URL")).value_or(QString()).trimmed();
}

QList<UpdateEntry> UpdateFeed::parse(const QByteArray &json)
{
    const Json document = parseJson(json);
    const Json *versions = document.is_object() ? JsonRead::find(document, "versions") : nullptr;
    if (!versions || !versions->is_array())
        throw TextException::format(QStringLiteral("The update feed has no list of versions"));
    QList<UpdateEntry> entries;
    int index = 0;
    for (const Json &item : *versions) {
        try {
            if (!item.is_object())
                throw TextException::format(QStringLiteral("not an object"));
            UpdateEntry entry;
            entry.version = JsonRead::text(item, "version").trimmed();
            entry.url = JsonRead::text(item, "url").trimmed();
            entry.sha256 = JsonRead::text(item, "sha256").trimmed().toLower();
            entry.notes = JsonRead::text(item, "notes");
            const QUrl url(entry.url);
            if (!isVersion(entry.version))
                throw TextException::format(QStringLiteral("version is not a dotted number"));
            if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
                throw TextException::format(QStringLiteral("url is not an http(s) address"));
            if (!isSha256(entry.sha256))
                throw TextException::format(QStringLiteral("sha256 is not 64 hexadecimal digits"));
            entries.append(entry);
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << QStringLiteral("Update feed entry %1 skipped: %2").arg(index).arg(errorText(e));
        }
        ++index;
    }
    return entries;
}

int UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        auto part = [](const QStringList &parts, qsizetype at) {
            if (at >= parts.size())
                return 0LL;
            bool ok = false;
            const qlonglong value = parts[at].toLongLong(&ok);
            return ok ? value : -1LL;
        };
        const qlonglong l = part(left, i);
        const qlonglong r = part(right, i);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateEntry> UpdateFeed::newestAfter(const QList<UpdateEntry> &entries, const QString &current)
{
    std::optional<UpdateEntry> best;
    for (const UpdateEntry &entry : entries) {
        if (compareVersions(entry.version, current) <= 0)
            continue;
        if (!best || compareVersions(entry.version, best->version) > 0)
            best = entry;
    }
    return best;
}

QCoro::Task<QList<UpdateEntry>> UpdateFeed::fetch(QString url)
{
    HttpRequest request = HttpRequest::get(url, {{QStringLiteral("Accept"), QStringLiteral("application/json")}});
    request.timeout = std::chrono::seconds(20);
    const HttpResponse response = co_await HttpSender::send(std::move(request));
    if (response.statusCode != 200)
        throw TextException::withMessage(
            QStringLiteral("The update feed answered with status %1").arg(response.statusCode));
    co_return parse(response.body);
}

QCoro::Task<UpdateFeed::Download> UpdateFeed::download(UpdateEntry entry, QString folder,
                                                      std::function<void(qint64, qint64)> progress)
{
    Download result;
    const QString name = SafeFileName::baseName(QUrl(entry.url).fileName(),
                                                QStringLiteral("velmo-") + entry.version + QStringLiteral(".bin"));
    const std::optional<QString> target = SafeFileName::pathInside(folder, name);
    if (!target) {
        result.error = QStringLiteral("The download has no usable file name");
        co_return result;
    }
    try {
        HttpRequest request = HttpRequest::get(entry.url, {});
        request.onDownloadProgress = std::move(progress);
        const HttpResponse response = co_await HttpSender::send(std::move(request));
        if (response.statusCode != 200) {
            result.error = QStringLiteral("The download failed with status %1").arg(response.statusCode);
            co_return result;
        }
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(response.body, QCryptographicHash::Sha256).toHex());
        if (digest != entry.sha256.toLower()) {
            // Checked before anything is written: a file that fails its
            // checksum never reaches the disk.
            qCWarning(lcApp).noquote() << "Update download rejected: checksum mismatch for version " + entry.version;
            result.error = QStringLiteral("The downloaded file did not match its checksum and was deleted.");
            co_return result;
        }
        QSaveFile file(*target);
        if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit()) {
            result.error = QStringLiteral("The download could not be saved: ") + file.errorString();
            co_return result;
        }
        result.verified = true;
        result.filePath = *target;
        qCInfo(lcApp).noquote() << "Update " + entry.version + " downloaded and verified: " + *target;
    } catch (const std::exception &e) {
        result.error = QStringLiteral("The download failed: ") + errorText(e);
    }
    co_return result;
}

QString UpdateFeed::skippedVersion()
{
    return Preferences::instance().getString(skippedKey).value_or(QString());
}

void UpdateFeed::skipVersion(const QString &version) { Preferences::instance().setString(skippedKey, version); }
