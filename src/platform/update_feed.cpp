/*
 * Finds, checks and fetches application updates. The feed address comes from the env file; fetch()
 * insists on https, or plain http only to a loopback host, and parse() keeps each well-formed
 * entry and logs and drops the rest. newestAfter() picks the highest version above the running
 * one, using compareVersions(). download() streams the chosen file through a SavingSink that
 * hashes it on the way, discards it on any failure or checksum mismatch, and commits it beside any
 * same-named file only when the SHA-256 matches. The version a user chose to skip is kept in
 * Preferences under one key.
 */
#include "platform/update_feed.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"
#include "platform/env_file.h"
#include "platform/http_sender.h"
#include "platform/preferences.h"
#include "platform/clock.h"
#include "platform/safe_file_name.h"
#include "platform/saving_sink.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
const QString skippedKey = QStringLiteral("skipped_update_version");

bool isSha256(const QString &text)
{
    // Both cases pass here, but parse() has already lowercased the digits.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text).hasMatch();
}

// The host as an address, so "127.attacker.example" or "127.0.0.1.nip.io"
// are names like any other; "localhost" only as that exact name.
bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QUrl has already written any address form ("127.1", "0x7f.1",
    // "[0:0::1]") as a dotted quad or a compressed IPv6 address.
    static const QRegularExpression loopbackIp4(QStringLiteral("^(::ffff:)?127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    // The anchors reject a loopback-looking prefix on a longer name: "127.0.0.1.nip.io" has more
    // than four parts and fails.
    return host == QLatin1String("::1") || loopbackIp4.match(host).hasMatch();
}

// https, or plain http to a loopback address (the local backend).
bool isAllowed(const QUrl &url, bool plainHttpAllowed)
{
    // The scheme is compared lowercased, so "HTTPS" passes; an empty host fails even with a valid
    // scheme.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && plainHttpAllowed));
}

// The sender's errors name the host; the feed's address is a deployment
// setting that no log line or message shows.
TextException withoutAddress(const std::exception &error, const QString &what)
{
    // Connection, timeout and address failures are rebuilt with fixed wording so no host name
    // survives; NoConnection and LineBroken keep their own kind through setFailure.
    switch (const FailureKind kind = failureKindOf(error)) {
    case FailureKind::NoConnection:
    case FailureKind::LineBroken: {
        TextException lost = TextException::socket(what + QStringLiteral(" cannot be reached"));
        lost.setFailure(kind);
        return lost;
    }
    case FailureKind::TimeOut:
        return TextException::timeout(what + QStringLiteral(" did not answer in time"));
    case FailureKind::BadAddress:
        return TextException::withMessage(FailureKind::BadAddress, what + QStringLiteral(" has no usable address"));
    default:
        break;
    }
    // Any other failure keeps its own text: a TextException is returned by value, anything else is
    // wrapped around errorText().
    if (const auto *failure = dynamic_cast<const TextException *>(&error))
        return *failure;
    return TextException(errorText(error));
}

bool isVersion(const QString &text)
{
    // "1" and "1.2.10" pass; "1.", "v1.2" and "1..2" fail.
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*$"));
    return version.match(text).hasMatch();
}
} // namespace

QString UpdateFeed::configuredUrl()
{
    // Without a loaded env file the result is empty, as it is when UPDATE_FEED_URL is unset;
    // surrounding blanks are trimmed off.
    if (!Env::isLoaded())
        return {};
    return Env::value(QStringLiteral("UPDATE_FEED_URL")).value_or(QString()).trimmed();
}

QList<UpdateEntry> UpdateFeed::parse(const QByteArray &json, bool plainHttpAllowed)
{
    const Json document = parseJson(json);
    // Only a missing or non-array "versions" fails the whole feed; a bad item only loses that
    // item.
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
            // Lowercased so that it can be compared directly with the sink's hex digest in
            // download().
            entry.sha256 = JsonRead::text(item, "sha256").trimmed().toLower();
            entry.notes = JsonRead::text(item, "notes");
            const QUrl url(entry.url);
            if (!isVersion(entry.version))
                throw TextException::format(QStringLiteral("version is not a dotted number"));
            // plainHttpAllowed is true only when fetch() found the feed itself on a loopback host.
            if (!isAllowed(url, plainHttpAllowed))
                throw TextException::format(plainHttpAllowed ? QStringLiteral("url is not an http(s) address")
                                                             : QStringLiteral("url is not an https address"));
            if (!isSha256(entry.sha256))
                throw TextException::format(QStringLiteral("sha256 is not 64 hexadecimal digits"));
            entries.append(entry);
        } catch (const std::exception &e) {
            qCWarning(lcApp).noquote() << QStringLiteral("Update feed entry %1 skipped: %2").arg(index).arg(errorText(e));
        }
        // Counted for skipped items too, so the logged index is the item's position in the feed's
        // array.
        ++index;
    }
    return entries;
}

int UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // Missing parts count as 0, so "1.2" equals "1.2.0"; parts compare as numbers, so "1.10"
    // against "1.9" gives 10 > 9 and returns 1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        auto part = [](const QStringList &parts, qsizetype at) {
            if (at >= parts.size())
                return 0LL;
            bool ok = false;
            const qlonglong value = parts[at].toLongLong(&ok);
            // A part that is not a number counts as -1, below any real part.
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
        // Only versions strictly above the current one count; among equal versions the first one
        // listed is kept, since only a greater one replaces it.
        if (compareVersions(entry.version, current) <= 0)
            continue;
        if (!best || compareVersions(entry.version, best->version) > 0)
            best = entry;
    }
    return best;
}

QCoro::Task<QList<UpdateEntry>> UpdateFeed::fetch(QString url)
{
    const QUrl feed(url);
    // Plain http only for the local backend: an update must not be
    // replaceable on the way.
    const bool local = isLoopback(feed);
    // With local false, only https passes; with local true, http to the loopback host passes as
    // well.
    if (!isAllowed(feed, local))
        throw TextException::withMessage(QStringLiteral("The update feed must be an https address"));
    HttpRequest request = HttpRequest::get(url, {{QStringLiteral("Accept"), QStringLiteral("application/json")}});
    request.timeout = Clock::interval(std::chrono::seconds(20));
    HttpResponse response;
    try {
        response = co_await HttpSender::send(std::move(request));
    } catch (const std::exception &e) {
        // Rethrown without the host, so neither the log nor the message shows the feed's address.
        throw withoutAddress(e, QStringLiteral("The update feed"));
    }
    // Any status but 200, other 2xx included, becomes a ServerError carrying the status, which
    // failureText() then reports.
    if (const int status = response.statusCode; status != 200)
        throw TextException::withMessage(FailureKind::ServerError,
                                         QStringLiteral("The update feed answered with status %1").arg(status), status);
    // Entry URLs may use plain http only when the feed itself came from a loopback host.
    co_return parse(response.body, local);
}

QString UpdateFeed::failureText(const std::exception &error)
{
    const FailureKind kind = failureKindOf(error);
    // Checked in order: unreachable server, then an HTTP status, then unreadable answers, then the
    // exception's own message.
    if (isConnectionKind(kind))
        return QStringLiteral("The update server could not be reached.");
    const auto *failure = dynamic_cast<const Failure *>(&error);
    if (kind == FailureKind::ServerError && failure && failure->failureStatus() > 0)
        return QStringLiteral("The update server answered, but gave no update information (HTTP %1).")
            .arg(failure->failureStatus());
    switch (kind) {
    case FailureKind::UnexpectedAnswer:
    case FailureKind::Incomplete:
    case FailureKind::TooLarge:
    case FailureKind::TooDeep: return QStringLiteral("The update server's answer could not be read.");
    default: break;
    }
    // The feed's own setting is at fault (not an https address): its words say how.
    if (const auto *text = dynamic_cast<const TextException *>(&error))
        return text->message();
    return errorText(error);
}

QCoro::Task<UpdateFeed::Download> UpdateFeed::download(UpdateEntry entry, QString folder,
                                                      std::function<void(qint64, qint64)> progress)
{
    Download result;
    // The name comes from the URL's last path segment; when that is empty or cleans down to
    // nothing, "velmo-<version>.bin" is used instead.
    const QString name = SafeFileName::baseName(QUrl(entry.url).fileName(),
                                                QStringLiteral("velmo-") + entry.version + QStringLiteral(".bin"));
    // Empty when the folder is empty or the cleaned name would lead out of it.
    const std::optional<QString> target = SafeFileName::pathInside(folder, name);
    if (!target) {
        result.error = QStringLiteral("The download has no usable file name");
        co_return result;
    }
    const QUrl source(entry.url);
    // Checked on the download's own host: plain http is accepted only when that host is loopback,
    // whatever the feed's was.
    if (!isAllowed(source, isLoopback(source))) {
        result.error = QStringLiteral("The download must come from an https address");
        co_return result;
    }
    // Streamed to a temporary file beside the target, hashed on the way; a
    // file of the same name is kept (" (1)" is added to the new one).
    SavingSink sink(*target, SavingSink::Checksum::sha256);
    if (!sink.start()) {
        result.error = QStringLiteral("The download could not be saved: ") + sink.errorString();
        co_return result;
    }
    try {
        HttpRequest request = HttpRequest::get(entry.url, {});
        request.onDownloadProgress = std::move(progress);
        // A raw pointer is safe here: send() is awaited to the end before the sink leaves scope.
        request.bodySink = &sink;
        HttpResponse response;
        try {
            response = co_await HttpSender::send(std::move(request));
        } catch (const std::exception &e) {
            throw withoutAddress(e, QStringLiteral("The update server"));
        }
        if (response.statusCode != 200) {
            sink.discard();
            result.error = QStringLiteral("The download failed with status %1").arg(response.statusCode);
            co_return result;
        }
        // sha256() first waits for every queued write, so the digest covers the whole body.
        if (sink.sha256() != entry.sha256.toLower()) {
            // A file that fails its checksum never takes the target's name.
            sink.discard();
            qCWarning(lcApp).noquote() << "Update download rejected: checksum mismatch for version " + entry.version;
            result.error = QStringLiteral("The downloaded file did not match its checksum and was deleted.");
            co_return result;
        }
        // commit() blocks until the remaining writes and the rename are done; the file may land
        // under a " (n)" name, which finalPath() reports.
        if (!sink.commit()) {
            result.error = QStringLiteral("The download could not be saved: ") + sink.errorString();
            co_return result;
        }
        result.verified = true;
        result.filePath = sink.finalPath();
        qCInfo(lcApp).noquote() << "Update " + entry.version + " downloaded and verified: " + result.filePath;
    } catch (const std::exception &e) {
        sink.discard();
        result.error = QStringLiteral("The download failed: ") + errorText(e);
    }
    co_return result;
}

QString UpdateFeed::skippedVersion()
{
    // Empty when no version has been skipped yet.
    return Preferences::instance().getString(skippedKey).value_or(QString());
}

void UpdateFeed::skipVersion(const QString &version) { Preferences::instance().setString(skippedKey, version); }
