#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

// The long-lived state holders of one application root, offered to every
// view below it by type and created on first lookup. A holder type T is
// created by T::createForRoot() when it has one (a std::unique_ptr<T> built
// with its shared services), else by its default constructor; tests may
// install a factory of their own per type. Holders live as long as the
// registry, which the root owns; they are destroyed in reverse order of
// creation.
class StateHolders : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    explicit StateHolders(QObject *parent = nullptr);
    ~StateHolders() override;

    template <typename T>
    T &get()
    {
        if (QObject *existing = lookup(typeid(T)))
            return *static_cast<T *>(existing);
        std::unique_ptr<QObject> created;
        if (const Factory *factory = overrideFor(typeid(T)))
            created = (*factory)();
        if (!created) {
            if constexpr (requires { T::createForRoot(); })
                created = T::createForRoot();
            else
                created = std::make_unique<T>();
        }
        return *static_cast<T *>(store(typeid(T), std::move(created)));
    }

    // The holder of type T when it was created already; never creates it.
    template <typename T>
    T *find() const
    {
        return static_cast<T *>(lookup(typeid(T)));
    }

    int count() const { return static_cast<int>(m_order.size()); }

    // Every registry created afterwards builds T with `factory` (tests).
    template <typename T>
    static void setFactoryForTesting(std::function<std::unique_ptr<T>()> factory)
    {
        if (!factory) {
            overrides().erase(typeid(T));
            return;
        }
        overrides()[typeid(T)] = [factory = std::move(factory)]() -> std::unique_ptr<QObject> { return factory(); };
    }
    static void clearFactoriesForTesting() { overrides().clear(); }

private:
    QObject *lookup(std::type_index type) const;
    QObject *store(std::type_index type, std::unique_ptr<QObject> holder);
    static const Factory *overrideFor(std::type_index type);
    static std::map<std::type_index, Factory> &overrides();

    std::map<std::type_index, QObject *> m_holders;
    std::vector<std::unique_ptr<QObject>> m_order;
};
