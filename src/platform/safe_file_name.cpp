#include "platform/safe_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
bool isAsciiWord(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// An extension longer than this is taken as part of the name.
constexpr qsizetype kMaxExtensionLength = 16;

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that ends between two characters as a reader
// sees them (an accent stays with its letter, a surrogate pair whole) and
// takes at most `budget` bytes in UTF-8.
QString cutToBytes(const QString &text, qsizetype budget)
{
    if (utf8Size(text) <= budget)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype used = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        used += utf8Size(QStringView(text).mid(kept, next - kept));
        if (used > budget)
            break;
        kept = next;
    }
    return text.left(kept);
}

// Where the last suffix starts in a file name (its size when there is none;
// a leading dot is part of the name).
qsizetype suffixStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name.size() : dot;
}

void dropTrailingDotsAndBlanks(QString &name)
{
    // Trailing dots and blanks are dropped silently by some file systems.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
}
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
    dropTrailingDotsAndBlanks(out);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return fallback;
    if (utf8Size(out) > kMaxNameBytes) {
        const qsizetype dot = suffixStart(out);
        const QString extension = out.size() - dot <= kMaxExtensionLength ? out.mid(dot) : QString();
        QString stem = cutToBytes(out.left(out.size() - extension.size()), kMaxNameBytes - utf8Size(extension));
        dropTrailingDotsAndBlanks(stem);
        out = stem.isEmpty() ? fallback + extension : stem + extension;
    }
    return out;
}

QString SafeFileName::numbered(const QString &fileName, int n)
{
    if (n == 0)
        return fileName;
    qsizetype dot = suffixStart(fileName);
    // What follows a late dot in a long name is no extension to keep whole.
    if (fileName.size() - dot > kMaxExtensionLength)
        dot = fileName.size();
    const QString number = QStringLiteral(" (%1)").arg(n);
    const QString suffix = fileName.mid(dot);
    const QString stem = cutToBytes(fileName.left(dot), kMaxNameBytes - utf8Size(number) - utf8Size(suffix));
    return stem + number + suffix;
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
    for (int n = 1;; ++n) {
        const QString candidate = info.path() + QLatin1Char('/') + numbered(info.fileName(), n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}
