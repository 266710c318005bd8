#include "platform/safe_file_name.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// Keeps a long name usable on every file system while keeping its extension.
constexpr int kMaxBaseNameLength = 200;
} // namespace

QString SafeFileName::archiveSegment(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            out += QLatin1Char('_');
        else if (isAsciiWord(c) || c == QLatin1Char('-'))
            out += c;
    }
    return out;
}

QString SafeFileName::archiveName(const QString &company, const QString &caseType, const QString &claimNumber)
{
    return archiveSegment(company) + QLatin1Char('_') + archiveSegment(caseType) + QLatin1Char('_')
        + archiveSegment(claimNumber) + QStringLiteral("_files.zip");
}

QString SafeFileName::baseName(const QString &name, const QString &fallback)
{
    QString base = name;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    QString out;
    out.reserve(base.size());
    for (const QChar c : base) {
        static const QString forbidden = QStringLiteral("<>:\"|?*");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format
            || forbidden.contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    out = out.trimmed();
    // Trailing dots and blanks are dropped silently by some file systems.
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return fallback;
    if (out.size() > kMaxBaseNameLength) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        const QString extension = (dot > 0 && out.size() - dot <= 16) ? out.mid(dot) : QString();
        out = out.left(kMaxBaseNameLength - extension.size()) + extension;
    }
    return out;
}

std::optional<QString> SafeFileName::pathInside(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + baseName(name));
    if (QFileInfo(path).absolutePath() != root)
        return std::nullopt;
    return path;
}

QString SafeFileName::unusedPath(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString name = info.fileName();
    // The number goes before the last suffix ("velmo-1.2.0 (1).exe"); a
    // leading dot is part of the name.
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        dot = name.size();
    const QString stem = name.left(dot);
    const QString suffix = name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}
