#pragma once

#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"
#include "core/utils/logging.h"

#include <QList>

#include <type_traits>
#include <utility>

// Reads a backend list of records. A malformed element is skipped and logged
// with its index and the key at fault; the others are kept. Anything but a
// list gives no records.
template <typename Record, typename Array>
QList<Record> readRecordList(Array &&array, const char *recordName)
{
    QList<Record> records;
    if (!array.is_array()) {
        qCWarning(lcClaims).nospace() << "Expected a list of " << recordName << " records, got "
                                      << array.type_name();
        return records;
    }
    records.reserve(static_cast<qsizetype>(array.size()));
    qsizetype index = 0;
    constexpr bool owned = !std::is_lvalue_reference_v<Array>;
    for (auto &element : array) {
        try {
            // An owned list gives its rows to the records instead of copying them.
            if constexpr (owned)
                records.append(Record(Record::fromMap(std::move(element))));
            else
                records.append(Record(Record::fromMap(element)));
        } catch (const DataException &e) {
            qCWarning(lcClaims).nospace().noquote()
                << "Skipped " << recordName << " at index " << index << ": " << e.message();
        }
        ++index;
    }
    return records;
}
