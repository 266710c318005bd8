/*
 * Hands each notice to the presenter the window installed, kept in one function-local static; with
 * no presenter set, the text is only logged.
 */
#include "platform/top_notice.h"

#include "core/utils/logging.h"

namespace {
TopNotice::Presenter &presenter()
{
    static TopNotice::Presenter current;
    return current;
}
} // namespace

void TopNotice::show(const QString &text, const QColor &background, std::chrono::milliseconds duration)
{
    // An empty presenter, whether never set or reset with an empty function, takes the logging
    // branch.
    if (presenter())
        presenter()(text, background, duration);
    else
        qCInfo(lcUi).noquote() << "Notice:" << text;
}

void TopNotice::showNoInternet()
{
    show(QStringLiteral("No internet connection"), QColor(Qt::red), std::chrono::seconds(3));
}

void TopNotice::setPresenter(Presenter presenter) { ::presenter() = std::move(presenter); }
