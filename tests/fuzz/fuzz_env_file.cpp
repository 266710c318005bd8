// The .env reader on any text.
#include "fuzz_support.h"

#include "platform/env_file.h"

// Looks up three fixed keys, so value lookup also runs on whatever the parse built; only a crash
// or sanitizer report counts, and the answers are discarded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    const EnvFile env = EnvFile::parse(QString::fromUtf8(Fuzz::bytes(data, size)), QStringLiteral("fuzz.env"));
    for (const char *key : {"BASE_URL", "APPOINTMENT_TOKEN", "UPDATE_FEED_URL"})
        (void)env.value(QString::fromLatin1(key));
    return 0;
}
