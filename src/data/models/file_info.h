#pragma once

#include "core/utils/json.h"

#include <QHashFunctions>
#include <QString>

// One case file stored on the backend, as the file list gives it.
struct FileInfo {
    QString fileName;
    QString filePath;

    // Reads "file_name" (else "fileName") and "file_path" (else "filePath");
    // a present value that is not text throws DataException naming the key.
    static FileInfo fromMap(const Json &map);
    // The backend's spelling: "file_name", "file_path".
    Json toMap() const;
    QString toString() const;

    bool operator==(const FileInfo &) const = default;
};

size_t qHash(const FileInfo &file, size_t seed = 0) noexcept;
