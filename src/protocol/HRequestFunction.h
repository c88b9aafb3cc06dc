#pragma once

#include "models/HmdMessages.h"

#include <QString>
#include <map>
#include <mutex>
#include <optional>
#include <typeindex>

// The wire names of the request kinds the console sends ("function"). The
// first registration of a kind or of a name wins, so a later registration
// can never rename a kind that requests have already been built with.
class HRequestFunction
{
public:
    // The process-wide registry, filled by Init on first use.
    static HRequestFunction& Shared();

    void Register(std::type_index requestType, const QString& functionName);
    template <typename Request> void Register(const QString& functionName)
    {
        Register(std::type_index(typeid(Request)), functionName);
    }
    // The built-in kinds: OpenLibraryRequest, then CloseLibraryRequest.
    void Init();

    std::optional<QString> GetFunctionName(std::type_index requestType) const;
    template <typename Request> std::optional<QString> GetFunctionName() const
    {
        return GetFunctionName(std::type_index(typeid(Request)));
    }
    std::optional<std::type_index> GetRequestType(const QString& functionName) const;

    static constexpr const char* kOpenLibrary = "module/openLibrary";
    static constexpr const char* kCloseLibrary = "module/closeLibrary";

private:
    mutable std::mutex m_mutex;
    std::map<QString, std::type_index> m_typeByName;
    std::map<std::type_index, QString> m_nameByType;
};
