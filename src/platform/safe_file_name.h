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
    // The last path component of `name` with separators, control characters and
    // characters other desktops forbid replaced; "", "." and ".." give `fallback`.
    static QString baseName(const QString &name, const QString &fallback = QStringLiteral("file"));
    // folder + "/" + baseName(name), or nothing when that would leave the folder.
    static std::optional<QString> pathInside(const QString &folder, const QString &name);
    // `path` when nothing is there yet, else the first free "name (1).ext",
    // "name (2).ext", ...: a file written for the user never replaces another.
    static QString unusedPath(const QString &path);
};
