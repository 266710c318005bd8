#pragma once

#include "core/exceptions/app_exception.h"
#include "core/utils/json.h"

#include <QString>

// The message of the DataException that `read` throws; empty when none.
template <typename F>
QString dataErrorOf(F read)
{
    try {
        read();
    } catch (const DataException &e) {
        return e.message();
    }
    return {};
}

// The message of the DataException a record's reading of `map` throws.
template <typename Record>
QString dataError(const Json &map)
{
    return dataErrorOf([&] { (void)Record::fromMap(map); });
}
