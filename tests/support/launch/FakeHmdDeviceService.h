#pragma once

#include "services/IHmdDeviceService.h"

#include <QList>
#include <chrono>
#include <stdexcept>

#include <qcorotimer.h>

// A headset server without sockets: the connected clients are a list the
// test fills, sent requests are kept, and answers follow the chosen mode.
class FakeHmdDeviceService final : public IHmdDeviceService
{
public:
    enum class AnswerMode
    {
        Answer,      // answers every request at once with code 0 and status 1
        NeverAnswer, // waits for the (short) time-out, then yields nothing
        Throw        // fails inside the service
    };

    struct SentRequest
    {
        int clientId;
        RPCRequest request;
    };

    void StartSocket() override {}
    void Stop() override {}

    QCoro::Task<std::optional<RPCResponse>> SendRequest(int clientId, RPCRequest request) override
    {
        if (!IsConnected(clientId)) {
            co_return std::nullopt;
        }
        sent.append({clientId, request});
        if (mode == AnswerMode::Throw) {
            throw std::runtime_error("socket gone");
        }
        if (mode == AnswerMode::NeverAnswer) {
            co_await QCoro::sleepFor(timeout);
            co_return std::nullopt;
        }
        RPCResponseBase response;
        response.uuid = request.request ? request.request->uuid : std::nullopt;
        response.code = 0;
        response.data = ResponseData{1, QStringLiteral("ok")};
        co_return RPCResponse{response};
    }

    QList<int> GetConnectedClientIds() const override
    {
        QList<int> ids;
        for (const auto& c : clients) {
            ids.append(c.Id);
        }
        return ids;
    }
    QList<HmdSocketClientInfo> GetConnectedClients() const override { return clients; }

    bool IsConnected(int clientId) const { return GetConnectedClientIds().contains(clientId); }

    QList<HmdSocketClientInfo> clients;
    QList<SentRequest> sent;
    AnswerMode mode = AnswerMode::Answer;
    std::chrono::milliseconds timeout{50};
};
