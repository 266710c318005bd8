#include "presentation/navigation/app_scope.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char *scopeProperty = "velmoAppScope";
}

AppScope::AppScope(Navigator &navigator, StateHolders &holders, std::function<void()> startFreshRoot)
    : m_navigator(navigator)
    , m_holders(holders)
    , m_startFreshRoot(std::move(startFreshRoot))
{
}

void AppScope::startFreshRoot() const
{
    if (m_startFreshRoot)
        m_startFreshRoot();
}

AppScope *AppScope::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(scopeProperty);
        if (value.isValid())
            return reinterpret_cast<AppScope *>(value.value<quintptr>());
    }
    return nullptr;
}

void AppScope::attach(QWidget *root, AppScope *scope)
{
    root->setProperty(scopeProperty, QVariant::fromValue(reinterpret_cast<quintptr>(scope)));
}
