#include "presentation/widgets/common/click_lock.h"

#include <utility>

namespace {

// Kept on the button itself, so every lock of it (from any owner) counts.
constexpr char kLocks[] = "velmoClickLocks";
constexpr char kOwnersChoice[] = "velmoEnabledWhenUnlocked";

int locksOn(const QWidget *button) { return button->property(kLocks).toInt(); }

// What the owner set: a widget disabled only through a disabled parent is
// still enabled by its own choice.
bool ownChoice(const QWidget *button) { return !button->testAttribute(Qt::WA_ForceDisabled); }

} // namespace

ClickLock::ClickLock(QWidget *button)
    : m_button(button)
{
    if (!button)
        return;
    const int locks = locksOn(button);
    if (locks == 0)
        button->setProperty(kOwnersChoice, ownChoice(button));
    button->setProperty(kLocks, locks + 1);
    button->setEnabled(false);
}

ClickLock::~ClickLock() { release(); }

ClickLock::ClickLock(ClickLock &&other) noexcept
    : m_button(std::exchange(other.m_button, nullptr))
{
}

ClickLock &ClickLock::operator=(ClickLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_button = std::exchange(other.m_button, nullptr);
    }
    return *this;
}

void ClickLock::release()
{
    QWidget *button = std::exchange(m_button, nullptr);
    if (!button)
        return;
    const int locks = locksOn(button) - 1;
    button->setProperty(kLocks, locks > 0 ? QVariant(locks) : QVariant());
    if (locks <= 0)
        button->setEnabled(button->property(kOwnersChoice).toBool());
}

bool ClickLock::isLocked(const QWidget *button) { return button && locksOn(button) > 0; }

void ClickLock::setEnabled(QWidget *button, bool enabled)
{
    if (!button)
        return;
    if (isLocked(button))
        button->setProperty(kOwnersChoice, enabled);
    else
        button->setEnabled(enabled);
}
