// The update feed reader, and the version order it feeds.
#include "fuzz_support.h"

#include "core/exceptions/text_exception.h"
#include "platform/update_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    QList<UpdateEntry> entries;
    // Any exception other than a TextException escapes and ends the run as a crash; a
    // TextException must be of the FormatException kind.
    try {
        entries = UpdateFeed::parse(Fuzz::bytes(data, size));
    } catch (const TextException &e) {
        Fuzz::expect(e.text().startsWith(QLatin1String("FormatException: ")), "a document that is no feed is a FormatException");
        return 0;
    }
    for (const UpdateEntry &a : entries) {
        Fuzz::expect(a.sha256.size() == 64, "an entry kept has a whole SHA-256");
        // Every ordered pair is checked, an entry against itself included, so compareVersions must
        // be antisymmetric and give 0 for equal versions; this costs n squared calls per input.
        for (const UpdateEntry &b : entries)
            Fuzz::expect(UpdateFeed::compareVersions(a.version, b.version)
                             == -UpdateFeed::compareVersions(b.version, a.version),
                         "versions compare the same both ways round");
    }
    // The check below runs only when newestAfter gives an entry; feeds with nothing newer than
    // 1.0.0 pass without it.
    const auto newest = UpdateFeed::newestAfter(entries, QStringLiteral("1.0.0"));
    if (newest)
        Fuzz::expect(UpdateFeed::compareVersions(newest->version, QStringLiteral("1.0.0")) > 0,
                     "the newest entry is newer than the running version");
    return 0;
}
