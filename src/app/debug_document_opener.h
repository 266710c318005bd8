#pragma once

#include <QString>

class MainWindow;

// Development aid: opens a letter or RTI screen for the first open claim of a
// line as soon as a home screen has loaded that line's claims, so the
// screens can be tried before the claim screens that open them exist.
// `request` is "<line>:<document>": line "motor", "tpp" or "health";
// document "oral-report", "reminder-letter", "form-134", "rti-rto",
// "rti-police" or "rti-hospital". Anything else is ignored with a warning.
struct DebugDocumentOpener {
    static void install(MainWindow &window, const QString &request);
};
