/*
 * Builds the console's requests through one shared Build that fills the common members, so Open
 * and Close differ only in their params and function name.
 */
#include "protocol/HmdRequestBuilder.h"

#include "protocol/HRequestFunction.h"

namespace {

RPCRequest Build(const QString& uuid, decltype(RPCRequestBase::params) params, const char* function)
{
    RPCRequestBase request;
    request.params = std::move(params);
    request.id = 0;
    request.uuid = uuid;
    request.timeout = HmdRequestBuilder::kTimeoutSeconds;
    // The function names are ASCII constants, so the Latin-1 conversion keeps them unchanged.
    request.function = QString::fromLatin1(function);
    return RPCRequest{std::move(request)};
}

} // namespace

RPCRequest HmdRequestBuilder::Open(const QString& uuid, OpenLibrary params)
{
    return Build(uuid, std::move(params), HRequestFunction::kOpenLibrary);
}

RPCRequest HmdRequestBuilder::Close(const QString& uuid, CloseLibrary params)
{
    return Build(uuid, std::move(params), HRequestFunction::kCloseLibrary);
}
