#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <variant>
#include <utility>

// The QObject side of every state holder: views connect to stateChanged and
// redraw from the holder's state(). (A template cannot carry Q_OBJECT.)
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged();
};

// Whether a holder skips a new state equal to its current one. The activity
// log state has no value equality, so its holder publishes every state.
enum class StateEquality { SkipEqual, PublishAll };

// A state holder: publishes immutable states (usually a std::variant of
// small structs with defaulted operator==). A state equal to the current one
// is skipped, except that the first publication always goes out.
template <typename State, StateEquality Equality = StateEquality::SkipEqual>
class Cubit : public CubitBase {
public:
    using StateType = State;

    const State &state() const { return m_state; }
    // How many states went out; tests count publications with it.
    int publishedCount() const { return m_published; }

    // Calls `onState` with each new state while `context` lives.
    QMetaObject::Connection listen(QObject *context, std::function<void(const State &)> onState)
    {
        return QObject::connect(this, &CubitBase::stateChanged, context,
                                [this, onState = std::move(onState)] { onState(m_state); });
    }

protected:
    explicit Cubit(State initial, QObject *parent = nullptr)
        : CubitBase(parent)
        , m_state(std::move(initial))
    {
    }

    void emitState(State next)
    {
        if constexpr (Equality == StateEquality::SkipEqual) {
            if (m_published > 0 && next == m_state)
                return;
        }
        m_state = std::move(next);
        ++m_published;
        Q_EMIT stateChanged();
    }

private:
    State m_state;
    int m_published = 0;
};

// True when `state` currently holds the alternative T.
template <typename T, typename Variant>
bool holds(const Variant &state)
{
    return std::holds_alternative<T>(state);
}
