/*
 * Holds one application root's navigator, state holders and fresh-root callback. Any widget finds
 * its scope with of(), which walks up its parents to the root that attach() tagged with this
 * scope's address.
 */
#include "presentation/navigation/app_scope.h"

#include "core/exceptions/text_exception.h"
#include "core/utils/logging.h"
#include "data/services/real_time_appointment_notification_service.h"
#include "presentation/cubits/claim_logs/logs_bloc.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char *scopeProperty = "velmoAppScope";
}

AppScope::AppScope(Navigator &navigator, StateHolders &holders, std::function<void(FreshRoot)> startFreshRoot)
    : m_navigator(navigator)
    , m_holders(holders)
    , m_startFreshRoot(std::move(startFreshRoot))
{
}

void AppScope::startFreshRoot(FreshRoot why) const
{
    if (m_startFreshRoot)
        m_startFreshRoot(why);
}

void AppScope::stopSessionPollers() const
{
    // find() returns null when this root holds no logs bloc, and then nothing is disposed.
    if (LogsBloc *logs = m_holders.find<LogsBloc>())
        logs->dispose();
    // A failure to stop the appointment poller is only logged, so ending the session goes on.
    try {
        RealTimeAppointmentNotificationService::instance().dispose();
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << "Appointment poller could not be stopped: " + errorText(e);
    }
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
