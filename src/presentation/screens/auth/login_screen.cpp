/*
 * Builds and runs the sign-in screen: a scrollable page with a centred card holding the user name
 * and password fields, an error line, a busy login button and a link to registration. handleLogin
 * checks that BASE_URL is configured and that both fields are filled, points AuthService at that
 * URL and asks the AuthCubit to sign in. From then on the screen only reacts to the states the
 * cubit publishes. redraw mirrors each state in the button and the error line. onState also logs,
 * shows failure messages and, after sign-in, moves to the role's home route unless the parent view
 * claims that route.
 */
#include "presentation/screens/auth/login_screen.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "platform/env_file.h"
#include "presentation/cubits/auth/auth_cubit.h"
#include "presentation/shell/app_logo.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Pause between a successful sign-in and the move to the home route, passed through
// Clock::intervalMs.
constexpr std::chrono::milliseconds navigationDelay{100};
// How long a sign-in failure stays in the message bar.
constexpr std::chrono::milliseconds failureDuration{5000};
} // namespace

LoginScreen::LoginScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_auth(scope.holder<AuthCubit>())
{
    setObjectName(QStringLiteral("loginScreen"));
    setAccessibleName(QStringLiteral("Login"));
    // The screen fills its own background with the page colour set just below, so nothing behind
    // it shows through.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::page());
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(8);
    // The stretches before the logo and after the card row share any spare height, which centres
    // the content vertically; in a window shorter than the content, the scroll area scrolls
    // instead.
    column->addStretch(1);
    column->addWidget(AppLogo::withWidth(AppLogo::Kind::old, logoWidth), 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto *form = new QWidget;
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("Login into your account"));
    AppTheme::textStyle(TextRole::displaySmall).withWeight(QFont::DemiBold).applyTo(title);
    title->setWordWrap(true);
    fields->addWidget(title);
    fields->addSpacing(4);

    m_username = new TextField({QStringLiteral("Username"), QStringLiteral("Enter your username"),
                                QStringLiteral(":/svg/person.svg"), false});
    m_password = new TextField({QStringLiteral("Password"), QStringLiteral("Enter your password"),
                                QStringLiteral(":/svg/lock.svg"), true});
    fields->addWidget(m_username);
    fields->addWidget(m_password);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("loginError"));
    // Plain text, so a server message is always shown as written and never read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_error);
    // Hidden until redraw gets an error or session-expired state.
    m_error->hide();
    fields->addWidget(m_error);

    m_login = new BusyButton(QStringLiteral("Login"));
    m_login->setProperty("variant", "login");
    m_login->setMinimumHeight(48);
    fields->addWidget(m_login);

    m_register = new QPushButton(QStringLiteral("Register a New Account"));
    m_register->setProperty("variant", "text");
    m_register->setCursor(Qt::PointingHandCursor);
    fields->addWidget(m_register, 0, Qt::AlignHCenter);

    ContainerStyle::Options card;
    card.width = 380;
    card.padding = QMargins(28, 28, 28, 20);
    card.shadowOffset = QPointF(0, 5);
    // The card sits in a row between stretches, not in an aligned column
    // item: an aligned item is asked for its height at the column's full
    // width, so a wrapped error line would get one line's room and squeeze
    // the fields above it.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new ContainerStyle(form, card));
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);

    // Sizing the content styles it, so it goes in only now that the scroll
    // area sits in this screen: moving a styled tree restyles all of it.
    scroll->setWidget(content);

    // Enter in the user name field only moves the focus to the password; only Enter in the
    // password field or a click on the button starts a sign-in.
    connect(m_username->edit(), &QLineEdit::returnPressed, this, [this] { m_password->edit()->setFocus(); });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, &LoginScreen::handleLogin);
    connect(m_login, &QPushButton::clicked, this, &LoginScreen::handleLogin);
    connect(m_register, &QPushButton::clicked, this, [this] {
        // A replacement, not a push, so the login screen leaves the navigation stack while
        // registration is open.
        m_scope.navigator().pushReplacementNamed(RouteNames::registration);
    });
    // Listening first and then drawing the current state at once means a state published before
    // this screen existed, such as a session-expired message, shows without waiting for the next
    // change.
    m_auth.listen(this, [this](const AuthState &state) { onState(state); });
    redraw(m_auth.state());
    // Tab runs user name, password, login, register, the same order the widgets appear in.
    setTabOrder(m_username->edit(), m_password->edit());
    setTabOrder(m_password->edit(), m_login);
    setTabOrder(m_login, m_register);

    // After the first frame, the user name takes the focus.
    QTimer::singleShot(0, this, [this] { m_username->edit()->setFocus(Qt::OtherFocusReason); });
}

bool LoginScreen::validate()
{
    // Only emptiness is checked. Each field gets its own error text or none, so an old message
    // clears once the field is filled.
    const bool userOk = !m_username->text().isEmpty();
    const bool passOk = !m_password->text().isEmpty();
    m_username->setError(userOk ? std::nullopt : std::optional<QString>(QStringLiteral("Please enter your username")));
    m_password->setError(passOk ? std::nullopt : std::optional<QString>(QStringLiteral("Please enter your password")));
    // Both fields are marked in one pass even when the first one fails, so every missing field
    // shows at once.
    return userOk && passOk;
}

void LoginScreen::handleLogin()
{
    // With no environment file loaded, or no BASE_URL in it, the URL is empty; text of only
    // whitespace also counts as empty below.
    const QString baseUrl = Env::isLoaded() ? Env::value(QStringLiteral("BASE_URL")).value_or(QString()) : QString();
    if (baseUrl.trimmed().isEmpty()) {
        // Checked before validation, so with no URL configured the fields are not marked at all
        // and only the message bar speaks.
        MessageBar::showColored(this, QStringLiteral("API URL not configured. Please check your configuration."),
                                AppColors::snackBar());
        return;
    }
    if (!validate())
        return;
    // Logs the URL AuthService held before this call; the configured one is set on the next line.
    qCInfo(lcUi).noquote() << "AuthService base URL: " + AuthService::baseUrl();
    AuthService::setBaseUrl(baseUrl);
    // The state listener takes over; the task runs on by itself.
    m_auth.login(m_username->text().trimmed(), m_password->text().trimmed());
}

void LoginScreen::redraw(const AuthState &state)
{
    // The button is busy exactly while the state is AuthLoading, so any finished or failed request
    // frees it again.
    m_login->setBusy(std::holds_alternative<AuthLoading>(state));
    // Only error and session-expired states carry text for the line. Every other state hides it,
    // so starting a new attempt (loading) clears the previous message.
    if (const auto *error = std::get_if<AuthError>(&state)) {
        m_error->setText(error->error.message());
        m_error->show();
    } else if (const auto *expired = std::get_if<AuthSessionExpired>(&state)) {
        m_error->setText(expired->message);
        m_error->show();
    } else {
        m_error->hide();
    }
}

void LoginScreen::onState(const AuthState &state)
{
    qCInfo(lcUi).noquote() << "=== LOGIN SCREEN STATE CHANGE ===";
    qCInfo(lcUi).noquote() << "New state: " + stateName(state);
    redraw(state);
    // Read once here for the branch chain below; redraw has already applied it to the button.
    const bool loading = std::holds_alternative<AuthLoading>(state);

    if (const auto *signedIn = std::get_if<AuthAuthenticated>(&state)) {
        qCInfo(lcUi).noquote() << "Login successful with role: " + signedIn->user.role.value_or(QString());
        // The home route depends on the signed-in user's role, as decided by the cubit.
        const QString route = m_auth.getHomeRoute();
        qCInfo(lcUi).noquote() << "Navigating to route: " + route;
        // With no parent hook, or a hook that does not claim this route, the screen moves after
        // navigationDelay. QTimer::singleShot with `this` as context drops the move if the screen
        // is destroyed first.
        if (!m_shownByParent || !m_shownByParent(route)) {
            QTimer::singleShot(Clock::intervalMs(navigationDelay), this, [this, route] {
                m_scope.navigator().pushReplacementNamed(route);
            });
        }
    } else if (const auto *error = std::get_if<AuthError>(&state)) {
        qCInfo(lcUi).noquote() << "Login failed: " + error->error.message();
        qCInfo(lcUi).noquote() << "Exception type: " + error->error.toString();
        // An error state shows twice: in the error line through redraw, and for failureDuration in
        // the message bar here with a "Login failed: " prefix.
        MessageBar::show(this, QStringLiteral("Login failed: ") + error->error.message(), MessageKind::failure,
                         failureDuration);
    } else if (loading) {
        qCInfo(lcUi).noquote() << "Login in progress...";
    } else if (std::holds_alternative<AuthSessionExpired>(state)) {
        qCInfo(lcUi).noquote() << "Session expired: showing sign-in";
    } else {
        // Any other state is only logged, by name.
        qCInfo(lcUi).noquote() << "Unknown state: " + stateName(state);
    }
}
