/*
 * Builds the settings page: a scrollable column of cards with the signed-in user's details, a
 * password form, a sign-out button, the update panel and a version row, all inside the shared
 * frame. The three buttons run the coroutines changePassword, signOut and checkForUpdates. Each
 * coroutine holds a QPointer to the screen across its await and stops touching widgets if the
 * screen was destroyed meanwhile. The user details are read once, at construction, from the auth
 * service's current user.
 */
#include "presentation/screens/shared/settings_screen.h"

#include "core/constants/app_info.h"
#include "presentation/navigation/app_scope.h"
#include "core/exceptions/text_exception.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/theme/svg_icon.h"
#include "core/utils/logging.h"
#include "data/services/auth_service.h"
#include "platform/update_feed.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/widgets/common/text_field.h"
#include "presentation/shell/update_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A card's title row: a 28 px teal icon, then the title in the large display style taking the rest
// of the width.
QWidget *cardHeader(const QString &icon, const QString &title, qreal dpr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *glyph = new QLabel;
    glyph->setPixmap(SvgIcon::pixmap(icon, QSize(28, 28), AppColors::accentTeal(), dpr));
    layout->addWidget(glyph);
    auto *text = new QLabel(title);
    AppTheme::textStyle(TextRole::displaySmall).applyTo(text);
    layout->addWidget(text, 1);
    return row;
}

// Wraps content in a card with the settings page's padding; the options keep their other defaults.
ContainerStyle *card(QWidget *content)
{
    ContainerStyle::Options options;
    options.padding = QMargins(24, 20, 24, 24);
    return new ContainerStyle(content, options);
}

// Turns a validity test into a field error: no message when ok, else the given message.
std::optional<QString> check(bool ok, const QString &message)
{
    return ok ? std::nullopt : std::optional<QString>(message);
}

} // namespace

SettingsScreen::SettingsScreen(AppScope &scope, bool isMotor, bool isHealth, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_isMotor(isMotor)
    , m_isHealth(isHealth)
{
    setObjectName(QStringLiteral("settingsScreen"));
    setAccessibleName(QStringLiteral("Settings"));
    // Read once here and used to render every icon at the screen's pixel density.
    const qreal dpr = devicePixelRatioF();

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);

    // User information: read from the signed-in user, never copied.
    auto *info = new QWidget;
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(10);
    infoColumn->addWidget(cardHeader(QStringLiteral(":/svg/person.svg"), QStringLiteral("User Information"), dpr));
    const std::optional<Auth> user = AuthService::instance().user();
    // An absent value and an empty string both show as "N/A".
    auto valueOr = [](const std::optional<QString> &value) {
        return value && !value->isEmpty() ? *value : QStringLiteral("N/A");
    };
    // The labels carry trailing blanks for alignment, and infoValue must be asked with exactly
    // these padded strings.
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Username   "), valueOr(user ? std::optional(user->username) : std::nullopt)},
        {QStringLiteral("Full Name   "), valueOr(user ? std::optional(user->full_name) : std::nullopt)},
        {QStringLiteral("Role            "), valueOr(user ? user->role : std::nullopt)},
        {QStringLiteral("Email          "), valueOr(user ? std::optional(user->email) : std::nullopt)},
    };
    for (const auto &[label, value] : rows) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto *name = new QLabel(label + QStringLiteral(": "));
        name->setTextFormat(Qt::PlainText);
        AppTheme::textStyle(TextRole::bodyLarge).withWeight(QFont::Bold).applyTo(name);
        // Lines up the colons whatever the font's blank width.
        name->setMinimumWidth(120);
        auto *shown = new QLabel(value);
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTheme::textStyle(TextRole::bodyLarge).applyTo(shown);
        line->addWidget(name);
        line->addWidget(shown, 1);
        infoColumn->addWidget(row);
        // The row's label and its value widget are kept, so infoValue can read the shown text
        // later.
        m_info.append({label, shown});
    }
    column->addWidget(card(info));

    // Password change.
    auto *password = new QWidget;
    auto *pwColumn = new QVBoxLayout(password);
    pwColumn->setContentsMargins(0, 0, 0, 0);
    pwColumn->setSpacing(12);
    pwColumn->addWidget(cardHeader(QStringLiteral(":/svg/lock.svg"), QStringLiteral("Change Password"), dpr));
    // The fourth option is set true for all three password fields, and none of them takes an
    // initial value.
    m_current = new TextField({QStringLiteral("Current Password"), {}, QStringLiteral(":/svg/lock.svg"), true});
    m_new = new TextField({QStringLiteral("New Password"), {}, QStringLiteral(":/svg/lock.svg"), true});
    m_confirm = new TextField({QStringLiteral("Confirm Password"), {}, QStringLiteral(":/svg/lock.svg"), true});
    for (TextField *field : {m_current, m_new, m_confirm})
        pwColumn->addWidget(field);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("passwordError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_error);
    // The error and success lines start hidden; changePassword shows at most one of them after
    // each attempt.
    m_error->hide();
    m_success = new QLabel;
    m_success->setObjectName(QStringLiteral("passwordSuccess"));
    m_success->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::success()).applyTo(m_success);
    m_success->hide();
    pwColumn->addWidget(m_error);
    pwColumn->addWidget(m_success);
    m_change = new BusyButton(QStringLiteral("Change Password"));
    m_change->setProperty("variant", "accent");
    m_change->setMinimumHeight(46);
    pwColumn->addWidget(m_change);
    column->addWidget(card(password));

    // Sign-out.
    auto *logoutBox = new QWidget;
    auto *logoutColumn = new QVBoxLayout(logoutBox);
    logoutColumn->setContentsMargins(0, 0, 0, 0);
    m_logout = new QPushButton(QStringLiteral("Logout"));
    m_logout->setProperty("variant", "danger");
    m_logout->setMinimumHeight(46);
    m_logout->setCursor(Qt::PointingHandCursor);
    logoutColumn->addWidget(m_logout);
    column->addWidget(card(logoutBox));

    // Version and updates.
    m_updates = new UpdatePanel(AppInfo::version(), UpdateFeed::configuredUrl());
    column->addWidget(m_updates);
    auto *versionRow = new QHBoxLayout;
    versionRow->setContentsMargins(12, 8, 12, 0);
    m_version = new QLabel(QStringLiteral("App Version: ") + AppInfo::version());
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::textStyle(TextRole::headlineMedium).withWeight(QFont::Normal).applyTo(m_version);
    versionRow->addWidget(m_version);
    versionRow->addSpacing(12);
    m_checkUpdates = new QPushButton(QStringLiteral("Check for Updates"));
    m_checkUpdates->setProperty("variant", "text");
    m_checkUpdates->setCursor(Qt::PointingHandCursor);
    versionRow->addWidget(m_checkUpdates);
    versionRow->addStretch(1);
    column->addLayout(versionRow);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidget(page);
    // Widget-resizable lets the page stretch to the viewport width, and the scroll bar appears
    // only when the cards are taller.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setAutoFillBackground(true);
    QPalette p = body->palette();
    p.setColor(QPalette::Window, AppColors::page());
    body->setPalette(p);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(scroll);

    SharedLayout::Config frame;
    frame.child = body;
    frame.title = QStringLiteral("Settings");
    frame.showSidebar = true;
    frame.isMotor = isMotor;
    frame.isHealth = isHealth;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    // The coroutines' returned tasks are dropped; each one guards itself against the screen being
    // destroyed while it waits.
    connect(m_change, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(m_logout, &QPushButton::clicked, this, [this] { signOut(); });
    connect(m_checkUpdates, &QPushButton::clicked, this, [this] { checkForUpdates(); });
    // The updater reads the feed when the screen is created.
    m_updates->check();
}

// Linear search over the rows in shown order; an unknown label gives an empty string.
QString SettingsScreen::infoValue(const QString &label) const
{
    for (const auto &[name, value] : m_info) {
        if (name == label)
            return value->text();
    }
    return {};
}

// Each field's error is set on every call, so a problem fixed since the last attempt clears its
// message. Example: current "x", new "abc", confirm "abc" gives only "Min 6 chars" on the new
// field, and the method returns false.
bool SettingsScreen::validate()
{
    m_current->setError(check(!m_current->text().isEmpty(), QStringLiteral("Required")));
    m_new->setError(check(m_new->text().size() >= 6, QStringLiteral("Min 6 chars")));
    // The confirmation is compared with the new password's text as typed, not with any trimmed
    // form.
    m_confirm->setError(check(m_confirm->text() == m_new->text(), QStringLiteral("Mismatch")));
    return !m_current->error() && !m_new->error() && !m_confirm->error();
}

QCoro::Task<> SettingsScreen::changePassword()
{
    // The busy check comes first, so a click while a request is out neither starts a second one
    // nor runs the validation again.
    if (m_busy || !validate())
        co_return;
    QPointer<SettingsScreen> self(this);
    m_busy = true;
    m_change->setBusy(true);
    m_error->hide();
    m_success->hide();
    bool updated = false;
    std::optional<QString> failure;
    try {
        // The new password goes first and the current one second; a thrown error is turned into
        // its message text instead of escaping the coroutine.
        updated = co_await AuthService::instance().updatePassword(m_new->text(), m_current->text());
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // The screen may have closed while the request was out; then no widget is touched.
    if (!self)
        co_return;
    m_busy = false;
    m_change->setBusy(false);
    // Three outcomes: a thrown error shows its text, true shows success and empties the fields,
    // and false shows the generic retry message.
    if (failure) {
        m_error->setText(*failure);
        m_error->show();
    } else if (updated) {
        m_success->setText(QStringLiteral("Password updated successfully"));
        m_success->show();
        for (TextField *field : {m_current, m_new, m_confirm})
            field->clear();
    } else {
        m_error->setText(QStringLiteral("Failed to update password. Please try again."));
        m_error->show();
    }
}

QCoro::Task<> SettingsScreen::signOut()
{
    QPointer<SettingsScreen> self(this);
    // The pollers stop first, so nothing fetches for a user who has left.
    m_scope.stopSessionPollers();
    // The root is rebuilt only after the logout call returns and only if this screen still exists.
    co_await AuthService::logout();
    if (self)
        m_scope.startFreshRoot();
}

QCoro::Task<> SettingsScreen::checkForUpdates()
{
    QPointer<SettingsScreen> self(this);
    // The same check the constructor starts, this time awaited so its answer can be reported.
    const std::optional<QString> failure = co_await m_updates->check();
    if (!self)
        co_return;
    // A failure shows as a warning, and no offer means the app is current. When an offer exists,
    // this method shows no message.
    if (failure)
        MessageBar::show(this, *failure, MessageKind::warning);
    else if (!m_updates->offer())
        MessageBar::show(this, QStringLiteral("You are using the latest version."), MessageKind::info);
}
