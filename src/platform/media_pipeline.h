#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Whether the desktop's media framework can build a player at all. Qt
// Multimedia's GStreamer back end links its pipeline from elements of the
// GStreamer plug-in packages; when one is missing it builds a broken
// pipeline and crashes once a video sink is attached. Players ask here first.
class MediaPipeline {
public:
    // The elements a player's pipeline needs that GStreamer cannot make,
    // in a fixed order; empty when all are there, when GStreamer itself is
    // absent (Qt then reports no back end) or when another back end is chosen.
    static QStringList missingElements();
    // What the user is told when elements are missing: which ones, and the
    // packages that hold them.
    static QString describeMissing(const QStringList &missing);

    // Tests: decides per element name whether it exists; empty restores GStreamer.
    static void setElementLookupForTesting(std::function<bool(const QByteArray &)> lookup);
};
