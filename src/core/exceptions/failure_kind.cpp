/*
 * Recovers a FailureKind from any error. An error that derives from Failure reports its own kind,
 * found by dynamic_cast, and an exception pointer is rethrown to reach the object behind it.
 * failureKindOrWordsOf adds a last resort that scans a foreign error's text for library exception
 * names.
 */
#include "core/exceptions/failure_kind.h"

#include <string_view>

namespace {
// An error raised outside our own code carries no kind; the words its
// library puts first are all there is to go by.
FailureKind kindOfForeignText(const char *text)
{
    const std::string_view words(text ? text : "");
    if (words.find("TimeoutException") != std::string_view::npos)
        return FailureKind::TimeOut;
    if (words.find("SocketException") != std::string_view::npos
        || words.find("ConnectionException") != std::string_view::npos)
        return FailureKind::NoConnection;
    return FailureKind::Other;
}
} // namespace

FailureKind failureKindOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->failureKind();
    return FailureKind::Other;
}

// The words are read only when no kind was found. A Failure whose kind is Other is scanned too, so
// a TextException built from "TimeoutException: ..." text with no kind still counts as TimeOut. A
// null pointer or an exception not derived from std::exception stays Other.
FailureKind failureKindOrWordsOf(const std::exception_ptr &error)
{
    const FailureKind kind = failureKindOf(error);
    if (kind != FailureKind::Other || !error)
        return kind;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return kindOfForeignText(e.what());
    } catch (...) {
        return FailureKind::Other;
    }
}

FailureKind failureKindOf(const std::exception_ptr &error)
{
    if (!error)
        return FailureKind::Other;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureKindOf(e);
    } catch (...) {
        return FailureKind::Other;
    }
}
