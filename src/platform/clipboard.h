#pragma once

#include <QString>

#include <memory>

// The system clipboard behind a small seam, so tests can record copies and
// make a copy fail.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Throws (a TextException) when the text could not be placed.
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;

    static Clipboard &instance();
    // Replaces the shared clipboard (tests); null restores the system one.
    static void setInstance(std::unique_ptr<Clipboard> clipboard);
};
