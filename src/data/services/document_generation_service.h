#pragma once

#include "core/utils/json.h"
#include "platform/http_sender.h"
#include "platform/query_encoding.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

// One request to the backend's document generator (letters, RTI applications).
struct DocumentRequest {
    // The address path after the base address, e.g. "/api/generate-form-134".
    QString path;
    QueryItems query;
    Json body = Json::object();
    // The RTI screens log what they send; the body holds no credential.
    bool logBody = false;
};

struct GeneratedDocument {
    // Where the backend wrote the file; never empty.
    QString filePath;
    QByteArray responseBody;
};

// Asks the backend to generate a document and reads where it put it.
class DocumentGenerationService {
public:
    static constexpr std::chrono::seconds kTimeout{30};

    // POST with "Content-Type", "Accept" and, when signed in, "Authorization".
    // Fails with the sender's errors, "Exception: Status <code>: <body>" for a
    // refused answer and the reply reader's errors below.
    static QCoro::Task<GeneratedDocument> generate(DocumentRequest request);

    // "Content-Type", "Accept", then the "Authorization" of the signed-in
    // header set when it has one: the generator's header order.
    static HttpHeaders requestHeaders(const HttpHeaders &signedIn);

    // The generated file's path in a reply body: `file_path`, else `path`,
    // else `message` (a missing or null value gives way to the next; an empty
    // one does not), cut to the text after "at " when one runs to the end.
    // A body that is not JSON throws "FormatException: ..."; a JSON value that
    // is not an object, or says "success": false, or names no path throws
    // "Exception: ...".
    static QString filePathOf(const QByteArray &body);

    // The text after the first "at " that runs to the end of `text` without a
    // line break; `text` itself when there is none.
    static QString pathAfterAt(const QString &text);

    // What the user is told about a failed request.
    static QString failureMessage(const std::exception &error);
};
