/*
 * Keeps one holder per type: store files a raw pointer by type for lookup and the owner in
 * creation order, popped newest first on destruction; test factories share one static map.
 */
#include "presentation/cubits/state_holders.h"

StateHolders::StateHolders(QObject *parent)
    : QObject(parent)
{
}

StateHolders::~StateHolders()
{
    // Later holders may hold on to earlier ones: destroy newest first.
    while (!m_order.empty())
        m_order.pop_back();
}

QObject *StateHolders::lookup(std::type_index type) const
{
    const auto it = m_holders.find(type);
    return it == m_holders.end() ? nullptr : it->second;
}

QObject *StateHolders::store(std::type_index type, std::unique_ptr<QObject> holder)
{
    QObject *raw = holder.get();
    // Storing a type twice repoints lookup; the earlier holder stays owned until destruction.
    m_holders[type] = raw;
    m_order.push_back(std::move(holder));
    return raw;
}

std::map<std::type_index, StateHolders::Factory> &StateHolders::overrides()
{
    static std::map<std::type_index, Factory> map;
    return map;
}

const StateHolders::Factory *StateHolders::overrideFor(std::type_index type)
{
    const auto it = overrides().find(type);
    return it == overrides().end() ? nullptr : &it->second;
}
