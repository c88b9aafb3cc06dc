/*
 * Builds the console's open-library and close-library requests for a headset, each stamped by
 * HmdMessageCodec with the next string id taken from the shared IDGenerate.
 */
#include "services/HmdRequestBuilder.h"

#include "protocol/HmdMessageCodec.h"
#include "services/IDGenerate.h"

RPCRequest HmdRequestBuilder::OpenLibrary(const QString& packageName, const QString& extra)
{
    return HmdMessageCodec::MakeOpenLibraryRequest(IDGenerate::Shared().NextStringId(), packageName, extra);
}

RPCRequest HmdRequestBuilder::CloseLibrary(const QString& packageName)
{
    return HmdMessageCodec::MakeCloseLibraryRequest(IDGenerate::Shared().NextStringId(), packageName);
}
