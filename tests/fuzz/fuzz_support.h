#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Shared by every fuzz target, under libFuzzer and under the corpus replay.
struct Fuzz {
    // Once per process: an offscreen QGuiApplication (the DOCX renderer needs
    // fonts) or a QCoreApplication, and every velmo category on, so logging
    // code runs too, with its output dropped.
    static void setUp(bool gui = false);

    static QByteArray bytes(const uint8_t *data, size_t size);

    // A broken promise of the code under test: reported and aborted, so
    // libFuzzer keeps the input as a crash.
    static void expect(bool holds, const char *what);
};
