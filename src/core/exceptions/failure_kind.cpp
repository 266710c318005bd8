#include "core/exceptions/failure_kind.h"

FailureKind failureKindOf(const std::exception &error)
{
    if (const auto *failure = dynamic_cast<const Failure *>(&error))
        return failure->failureKind();
    return FailureKind::Other;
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
