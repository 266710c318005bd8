#pragma once

#include <QString>

#include <optional>

// Names that come from the server or from free text (a case file's name, a
// typed company name) never decide where a file lands: they are reduced to a
// plain base name and the final path is checked to stay inside its folder.
struct SafeFileName {
    // One segment of an archive name: every character but ASCII letters,
    // digits, "_", white space and "-" is dropped, then each white-space
    // character becomes "_" ("A.B. General Insurance" -> "AB_General_Insurance").
    static QString archiveSegment(const QString &text);
    // company_caseType_claimNumber_files.zip, each part cleaned as above.
    static QString archiveName(const QString &company, const QString &caseType, const QString &claimNumber);
    // The most bytes a file name may take (the limit of the common Linux
    // file systems, counted in UTF-8).
    static constexpr qsizetype kMaxNameBytes = 255;

    // The last path component of `name` with separators, control characters and
    // characters other desktops forbid replaced; "", "." and ".." give `fallback`.
    // A name past kMaxNameBytes is cut at a character boundary and keeps its
    // extension.
    static QString baseName(const QString &name, const QString &fallback = QStringLiteral("file"));
    // `fileName` with " (n)" before its last suffix ("velmo-1.2.0 (1).exe";
    // a leading dot is part of the name), its stem cut so that the whole
    // stays within kMaxNameBytes. n == 0 gives the name as it is.
    static QString numbered(const QString &fileName, int n);
    // folder + "/" + baseName(name), or nothing when that would leave the folder.
    static std::optional<QString> pathInside(const QString &folder, const QString &name);
    // `path` when nothing is there yet, else the first free "name (1).ext",
    // "name (2).ext", ...: a file written for the user never replaces another.
    static QString unusedPath(const QString &path);
};
