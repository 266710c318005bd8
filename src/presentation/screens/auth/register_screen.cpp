/*
 * Builds the account-registration screen and drives its own RegistrationCubit. The form sits in a
 * scroll area that asks for its content's height, inside a fixed-width card. It holds six text
 * fields chained by Enter, a role drop-down drawn by a two-line delegate, a busy submit button and
 * a link back to sign-in. handleRegister compares the trimmed passwords, marks every invalid field
 * through validate, and only then passes the texts and the chosen role to the cubit. onState
 * mirrors the cubit's states: busy while loading, a success message followed by a delayed move to
 * the login route, or an error message.
 */
#include "presentation/screens/auth/register_screen.h"

#include "presentation/navigation/app_scope.h"
#include "presentation/navigation/navigator.h"
#include "presentation/navigation/route_names.h"
#include "core/constants/app_constants.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "data/services/auth_service.h"
#include "platform/clock.h"
#include "presentation/cubits/auth/registration_cubit.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/widgets/common/progress_ring.h"
#include "presentation/widgets/common/text_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long the success message shows before the screen replaces itself with the login route.
constexpr std::chrono::milliseconds leaveDelay{2000};

// A role entry of the drop-down: the role in capitals on one line, its
// description in small grey text below.
class RoleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the role text (DisplayRole) elided to one title line at the top. Below it, the
    // description kept under ToolTipRole is word-wrapped. Both sit inside a 14 px side and 8 px
    // top and bottom inset.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // Hovered and selected entries share one fixed fill; the style's own item look is never
        // drawn, because the base paint is not called.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, QColor::fromRgba(0xFFE3F2FD));
        const QRect area = option.rect.adjusted(14, 8, -14, -8);
        QFont titleFont = AppTheme::textStyle(TextRole::titleMedium).withWeight(QFont::DemiBold).font(option.font);
        painter->setFont(titleFont);
        painter->setPen(AppColors::onSurface());
        const QFontMetrics tm(titleFont);
        // The title rectangle is exactly one line of the title font high, so a long role is
        // elided, never wrapped.
        painter->drawText(QRect(area.left(), area.top(), area.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
        QFont small = AppTheme::textStyle(TextRole::bodySmall).font(option.font);
        painter->setFont(small);
        painter->setPen(AppColors::mutedText());
        // The description starts 4 px under the title line, the same gap sizeHint counts.
        painter->drawText(QRect(area.left(), area.top() + tm.height() + 4, area.width(), area.height()),
                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, index.data(Qt::ToolTipRole).toString());
        // Restores the font and pen saved at the start, so the next item starts from the view's
        // own painter state.
        painter->restore();
    }

    // Must agree with paint's layout: 28 px of side insets, 16 px of top and bottom insets and the
    // 4 px gap, around one title line and the wrapped description. The width comes from the option
    // rectangle, or 400 when that is empty, and is never under 200. An empty rectangle gives 372
    // px for wrapping and a hint 400 wide.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = std::max(200, option.rect.width() > 0 ? option.rect.width() : 400) - 28;
        const QFontMetrics tm(AppTheme::textStyle(TextRole::titleMedium).withWeight(QFont::DemiBold).font(option.font));
        const QFontMetrics sm(AppTheme::textStyle(TextRole::bodySmall).font(option.font));
        // The 1000 px height only bounds the measurement; the wrapped height comes back in the
        // returned rectangle.
        const QRect text = sm.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, index.data(Qt::ToolTipRole).toString());
        return {width + 28, tm.height() + 4 + text.height() + 16};
    }
};

// A scroll area that asks for as much room as its content needs, so the
// card is only as tall as the form (and scrolls in a short window).
class FittingScrollArea : public QScrollArea {
public:
    // The content's own hint plus the frame on both sides, and 12 px more in width. With NoFrame,
    // whose frame width is 0, content of 400 by 600 asks for 412 by 600.
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return content + QSize(2 * frameWidth() + 12, 2 * frameWidth());
    }
};

// Gives the error text for empty text and none otherwise; the caller decides whether to trim
// first.
std::optional<QString> required(const QString &text, const QString &message)
{
    return text.isEmpty() ? std::optional<QString>(message) : std::nullopt;
}

} // namespace

// Any role other than the two named manager roles falls back to the Health line. For example,
// "manager tpp" gives a text naming TPP cases and a TPP dashboard.
QString RegisterScreen::descriptionOf(const QString &role)
{
    const QString line = role == QLatin1String("manager od")      ? QStringLiteral("OD")
                         : role == QLatin1String("manager tpp")   ? QStringLiteral("TPP")
                                                                   : QStringLiteral("Health");
    // QString::arg fills both %1 markers with the same line name.
    return QStringLiteral("Case management and investigator oversight for %1 cases. Can assign and reassign "
                          "investigators to cases, access progress reports and team performance metrics, close cases "
                          "and approve major decisions. %1 dashboard opens when logged in.")
        .arg(line);
}

RegisterScreen::RegisterScreen(AppScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_cubit(new RegistrationCubit(AuthService::instance(), AppConstants::logger(), this))
{
    setObjectName(QStringLiteral("registerScreen"));
    setAccessibleName(QStringLiteral("Register"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::page());
    setPalette(p);

    auto *form = new QWidget;
    auto *fields = new QVBoxLayout(form);
    // Room on the right for the scroll bar.
    fields->setContentsMargins(0, 0, 14, 0);
    fields->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Register"));
    AppTheme::textStyle(TextRole::displaySmall).applyTo(title);
    title->setAlignment(Qt::AlignCenter);
    fields->addWidget(title);

    m_username = new TextField({QStringLiteral("Username"), {}, QStringLiteral(":/svg/person.svg"), false});
    m_fullName = new TextField({QStringLiteral("Full Name"), {}, QStringLiteral(":/svg/person.svg"), false});
    m_password = new TextField({QStringLiteral("Password"), {}, QStringLiteral(":/svg/lock.svg"), true});
    m_confirm = new TextField({QStringLiteral("Confirm Password"), {}, QStringLiteral(":/svg/lock.svg"), true});
    m_email = new TextField({QStringLiteral("Email"), {}, QStringLiteral(":/svg/email.svg"), false});
    m_phone = new TextField({QStringLiteral("Phone"), {}, QStringLiteral(":/svg/phone.svg"), false});
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The order of this list is both the layout order and the Enter chain order.
    const QList<TextField *> chain{m_username, m_fullName, m_password, m_confirm, m_email, m_phone};
    for (TextField *field : chain)
        fields->addWidget(field);
    // Enter moves on to the next field; the phone field ends the input.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        QLineEdit *next = chain[i + 1]->edit();
        connect(chain[i]->edit(), &QLineEdit::returnPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
    }

    auto *roleCaption = new QLabel(QStringLiteral("Role *"));
    AppTheme::textStyle(TextRole::titleMedium).applyTo(roleCaption);
    m_role = new QComboBox;
    m_role->setAccessibleName(QStringLiteral("Role *"));
    m_role->setPlaceholderText(QStringLiteral("Select a role"));
    m_role->setMinimumHeight(46);
    roleCaption->setBuddy(m_role);
    for (const QString &role : RegistrationCubit::offeredRoles()) {
        // The shown text is the role in capitals; the item data keeps the role as
        // RegistrationCubit gave it, and that is what chosenRole returns.
        m_role->addItem(role.toUpper(), role);
        // The description goes under ToolTipRole, where RoleDelegate reads it for both painting
        // and sizing.
        m_role->setItemData(m_role->count() - 1, descriptionOf(role), Qt::ToolTipRole);
    }
    m_role->setItemDelegate(new RoleDelegate(m_role));
    m_role->view()->setTextElideMode(Qt::ElideRight);
    // At index -1 the placeholder shows, and chosenRole stays empty until the user picks a role.
    m_role->setCurrentIndex(-1);
    m_roleError = new QLabel;
    AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::error()).applyTo(m_roleError);
    m_roleError->hide();
    fields->addWidget(roleCaption);
    fields->addWidget(m_role);
    fields->addWidget(m_roleError);
    // After each pick, the pop-up list is kept at least as wide as the box from its next opening
    // on.
    connect(m_role, &QComboBox::currentIndexChanged, this, [this] {
        m_role->view()->setMinimumWidth(m_role->width());
    });

    fields->addSpacing(6);
    m_submit = new BusyButton(QStringLiteral("Register"));
    m_submit->setProperty("variant", "login");
    m_submit->setMinimumHeight(50);
    QFont big = m_submit->font();
    // Only the pixel size changes; the rest of the button's font is kept.
    big.setPixelSize(17);
    m_submit->setFont(big);
    fields->addWidget(m_submit);
    m_loginLink = new QPushButton(QStringLiteral("Already registered? Login"));
    m_loginLink->setProperty("variant", "text");
    m_loginLink->setCursor(Qt::PointingHandCursor);
    fields->addWidget(m_loginLink, 0, Qt::AlignHCenter);

    auto *scroll = new FittingScrollArea;
    // Kept so handleRegister can ask the scroll area to recompute its size after check texts
    // appear.
    m_scroll = scroll;
    scroll->setWidget(form);
    // Resizable, so the form follows the viewport's width; vertical overflow scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form never scrolls sideways; the card's width governs it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ContainerStyle::Options card;
    card.width = 450;
    card.padding = QMargins(28, 24, 10, 20);
    card.shadowOffset = QPointF(0, 5);
    card.spreadRadius = 0;
    auto *box = new ContainerStyle(scroll, card);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // AlignCenter lets the box take its size hint rather than the whole screen, so the card is as
    // tall as the form needs, up to the window.
    layout->addWidget(box, 0, Qt::AlignCenter);

    connect(m_submit, &QPushButton::clicked, this, &RegisterScreen::handleRegister);
    // The login link starts a fresh application root, while a successful registration moves to the
    // login route by replacement.
    connect(m_loginLink, &QPushButton::clicked, this, [this] { m_scope.startFreshRoot(); });
    m_cubit->listen(this, [this](const RegistrationState &state) { onState(state); });
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::chosenRole() const
{
    // An index of -1 (placeholder showing) gives an empty role; otherwise the role comes from the
    // item data, not the capitalised text.
    return m_role->currentIndex() < 0 ? QString() : m_role->currentData().toString();
}

bool RegisterScreen::validate()
{
    // User name and password are checked as they will be sent: trimmed.
    const QString password = m_password->text().trimmed();
    const QString confirm = m_confirm->text().trimmed();
    // Only the user name and the passwords are trimmed before the check; the other fields are
    // checked as typed.
    m_username->setError(required(m_username->text().trimmed(), QStringLiteral("Enter username")));
    m_fullName->setError(required(m_fullName->text(), QStringLiteral("Enter full name")));
    m_password->setError(required(password, QStringLiteral("Enter password")));
    // The confirmation is compared with the trimmed password, so trailing spaces typed in either
    // field do not count as a mismatch.
    if (confirm.isEmpty())
        m_confirm->setError(QStringLiteral("Confirm password"));
    else if (confirm != password)
        m_confirm->setError(QStringLiteral("Passwords do not match"));
    else
        m_confirm->setError(std::nullopt);
    m_email->setError(required(m_email->text(), QStringLiteral("Enter email")));
    m_phone->setError(required(m_phone->text(), QStringLiteral("Enter phone")));
    const bool roleOk = !chosenRole().isEmpty();
    // The role's error text is cleared when valid rather than only hidden, so the label holds no
    // stale text.
    m_roleError->setText(roleOk ? QString() : QStringLiteral("Select role"));
    m_roleError->setVisible(!roleOk);
    // The error style property marks the combo box itself as invalid for the stylesheet, next to
    // the separate error label.
    AppTheme::setStyleProperty(m_role, "error", !roleOk);
    // Every field was marked above; this loop only reads the errors back, so all messages show at
    // once before the first failure ends the check.
    for (TextField *field : {m_username, m_fullName, m_password, m_confirm, m_email, m_phone}) {
        if (field->error())
            return false;
    }
    return roleOk;
}

void RegisterScreen::handleRegister()
{
    // Sign-in trims what it sends, so the account is created with the same
    // trimmed user name and password it will be signed in with.
    const QString password = m_password->text().trimmed();
    // A mismatch is reported in the message bar and returns before validate, so no field gets
    // marked in that case.
    if (password != m_confirm->text().trimmed()) {
        MessageBar::show(this, QStringLiteral("Passwords do not match"), MessageKind::failure);
        return;
    }
    const bool valid = validate();
    // Check texts make the form taller: let the card grow if there is room.
    m_scroll->updateGeometry();
    if (!valid)
        return;
    // The user name and password go trimmed; the full name, email and phone go as typed.
    m_cubit->registerUser(m_username->text().trimmed(), m_fullName->text(), m_email->text(), m_phone->text(),
                          password, chosenRole());
}

void RegisterScreen::onState(const RegistrationState &state)
{
    // Busy exactly while the state is RegistrationLoading.
    m_submit->setBusy(std::holds_alternative<RegistrationLoading>(state));
    if (const auto *success = std::get_if<RegistrationSuccess>(&state)) {
        MessageBar::show(this, success->message, MessageKind::success);
        // The timer's context is the screen, so the move to login is dropped if the screen is
        // destroyed during the delay.
        QTimer::singleShot(Clock::intervalMs(leaveDelay), this, [this] {
            m_scope.navigator().pushReplacementNamed(RouteNames::login);
        });
    } else if (const auto *error = std::get_if<RegistrationError>(&state)) {
        // Errors only show a message. The form keeps its texts, so the user can correct them and
        // submit again.
        MessageBar::show(this, error->error.message(), MessageKind::failure);
    }
}
