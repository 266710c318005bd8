#pragma once

#include "core/exceptions/app_exception.h"
#include "core/exceptions/text_exception.h"
#include "data/models/claim_list_reader.h"
#include "data/services/backend_answer.h"

#include <algorithm>

// A list answer of a read, straight from the reply's bytes. Runs on a
// worker thread.
struct ListAnswer {
    // A status outside 2xx throws as BackendAnswer::ofRead does; a 2xx body
    // that is not JSON throws DataException saying what it was. The body
    // moves to the reader: it is read once and not copied.
    template <typename Record, typename Reading = record_fields::RecordReading<Record>>
    static ClaimListAnswer<Record> read(HttpResponse response, const ClaimListReader::ElementText &elementText = {})
    {
        if (!response.isSuccess())
            (void)BackendAnswer::ofRead(response);
        // What an unreadable answer was is told from its first bytes.
        HttpResponse probe;
        probe.statusCode = response.statusCode;
        probe.headers = response.headers;
        const qsizetype start = std::find_if_not(response.body.cbegin(), response.body.cend(),
                                                 [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; })
            - response.body.cbegin();
        probe.body = response.body.mid(start, 16);
        try {
            return ClaimListReader::read<Record, Reading>(std::move(response.body), elementText);
        } catch (const TextException &e) {
            throw BackendAnswer::unreadableError(probe, e.failureKind());
        }
    }

    // The closed and per-investigator lists' rule: a bare list, or a list
    // under "data" whatever "success" says; {"success": true} alone is an
    // empty list. Any other answer throws ServerException with the server's
    // message, else `noList`: it never reads as an empty list.
    template <typename Record>
    static void requireListUnderData(const ClaimListAnswer<Record> &answer, const QString &noList)
    {
        using Data = ClaimListWrapping::Data;
        if (answer.shape == ClaimListShape::Bare || answer.wrapping.data == Data::List)
            return;
        if (answer.wrapping.success && answer.wrapping.data == Data::Absent)
            return;
        throw ServerException(answer.wrapping.message.isEmpty() ? noList : answer.wrapping.message);
    }
};
