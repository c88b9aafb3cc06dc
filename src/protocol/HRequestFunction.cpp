/*
 * Holds a process-wide two-way map between request types and function names. Shared builds the
 * registry once, through a function-local static, and runs Init to register the open and close
 * library requests. Register and both lookups hold m_mutex, so callers on different threads are
 * serialised.
 */
#include "protocol/HRequestFunction.h"

HRequestFunction& HRequestFunction::Shared()
{
    // The registry is allocated and never deleted, so it stays reachable until the process exits.
    static HRequestFunction* registry = [] {
        auto* r = new HRequestFunction();
        r->Init();
        return r;
    }();
    return *registry;
}

void HRequestFunction::Register(std::type_index requestType, const QString& functionName)
{
    std::lock_guard lock(m_mutex);
    // try_emplace keeps the first entry for each key. Registering a name already taken by another
    // type leaves the old name mapping in place, while the type still gets its own entry, so the
    // two maps can disagree.
    m_typeByName.try_emplace(functionName, requestType);
    m_nameByType.try_emplace(requestType, functionName);
}

void HRequestFunction::Init()
{
    Register<OpenLibraryRequest>(QString::fromLatin1(kOpenLibrary));
    Register<CloseLibraryRequest>(QString::fromLatin1(kCloseLibrary));
}

std::optional<QString> HRequestFunction::GetFunctionName(std::type_index requestType) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_nameByType.find(requestType);
    // A type never registered gives nothing instead of a default name.
    if (it == m_nameByType.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::type_index> HRequestFunction::GetRequestType(const QString& functionName) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_typeByName.find(functionName);
    // Names match exactly, case included, since lookup compares QString keys.
    if (it == m_typeByName.end()) {
        return std::nullopt;
    }
    return it->second;
}
