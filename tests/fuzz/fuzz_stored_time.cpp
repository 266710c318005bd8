// The stored-time reader on any text: what it gives is a real time, and that
// time is written back as text that reads to the same local time.
#include "fuzz_support.h"

#include "core/utils/stored_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::setUp();
    const auto time = StoredTime::read(QString::fromUtf8(Fuzz::bytes(data, size)));
    if (!time)
        return 0;
    Fuzz::expect(time->isValid(), "a time that is read is valid");
    const int year = time->toLocalTime().date().year();
    // The stored form has four year digits.
    if (year < 1 || year > 9999)
        return 0;
    const QString written = StoredTime::write(*time);
    const auto again = StoredTime::read(written);
    Fuzz::expect(again.has_value(), "a written time reads back");
    Fuzz::expect(StoredTime::write(*again) == written, "a written time reads back to the same local time");
    return 0;
}
