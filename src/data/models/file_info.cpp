/*
 * Converts a case file entry between JSON and FileInfo. Reading accepts snake_case or camelCase
 * keys; writing always uses snake_case.
 */
#include "data/models/file_info.h"

#include "core/exceptions/app_exception.h"

namespace {

// The first key wins whenever find reports it, even if its value then fails as text; the other key
// is read only when the first is absent.
QString textOf(const Json &map, const char *key, const char *otherKey)
{
    if (JsonRead::find(map, key))
        return JsonRead::text(map, key);
    return JsonRead::text(map, otherKey);
}

} // namespace

FileInfo FileInfo::fromMap(const Json &map)
{
    if (!map.is_object())
        throw DataException(QStringLiteral("Invalid file entry: expected an object, got %1")
                                .arg(QString::fromUtf8(map.type_name())));
    return FileInfo{textOf(map, "file_name", "fileName"), textOf(map, "file_path", "filePath")};
}

Json FileInfo::toMap() const
{
    Json map = Json::object();
    map["file_name"] = toUtf8(fileName);
    map["file_path"] = toUtf8(filePath);
    return map;
}

QString FileInfo::toString() const
{
    return QStringLiteral("FileInfo(fileName: %1, filePath: %2)").arg(fileName, filePath);
}

// Hashes both fields, matching operator==, which compares both.
size_t qHash(const FileInfo &file, size_t seed) noexcept
{
    return qHashMulti(seed, file.fileName, file.filePath);
}
