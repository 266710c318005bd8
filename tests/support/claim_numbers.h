#pragma once

#include <QList>
#include <QStringList>

// The claim numbers of a list of claim records, in list order.
template <typename Record>
QStringList numbersOf(const QList<Record> &records)
{
    QStringList numbers;
    for (const Record &record : records)
        numbers << record.claim_no;
    return numbers;
}
