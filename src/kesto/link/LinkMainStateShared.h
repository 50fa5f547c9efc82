#pragma once

// What the link states share beyond the context: the link-server slot they all use and the
// reading of a link-server answer.

#include "kesto/link/LinkContext.h"

#include <cstdint>

namespace ux::kesto {

// Every link-server request of the states runs on slot 0.
constexpr uint8_t kLinkServerSlot = 0;
// link::Task::getResult codes the states look at.
constexpr int kLinkServerDone = 0;
constexpr int kLinkServerRunning = 2;
constexpr int kLinkServerUnreachable = 4;

struct LinkServerAnswer {
    int result = 0;
    uint16_t httpStatus = 0;
    uint16_t resultCode = 0;
    bool running = false;

    // Finished, HTTP 200 and result code 0.
    bool succeeded() const { return result == kLinkServerDone && httpStatus == 200 && resultCode == 0; }
};

// Pump the link server (when `pump`) and read slot 0.
inline LinkServerAnswer pollLinkServer(LinkContext& context, bool pump = true)
{
    if (pump)
        context.linkServer.update();
    LinkServerAnswer answer;
    uint16_t status[2] = {};
    answer.result = context.linkServer.getResult(kLinkServerSlot, status);
    answer.httpStatus = status[0];
    answer.resultCode = status[1];
    answer.running = answer.result == kLinkServerRunning;
    return answer;
}

// Register path `path` (0 direct, 1 relayed) of peer `peer` with the connectivity checker,
// the responder and the line-quality checker; channel 0 means no relay channel.
inline void registerPath(LinkContext& context, uint32_t peer, uint8_t path, const RemoteAddressPtr& address,
                         uint16_t channel)
{
    std::shared_ptr<LinkPacketAttrChannelNumber> record;
    if (channel != 0)
        record = std::make_shared<LinkPacketAttrChannelNumber>(LinkPacketAttrChannelNumber{channel});
    if (context.connectivityChecker)
        context.connectivityChecker->setTarget(uint8_t(peer), path, address, record);
    if (context.connectivityResponder)
        context.connectivityResponder->setTarget(uint8_t(peer), path, address, record);
    if (context.lineQualityChecker)
        context.lineQualityChecker->setPath(peer, path, address, channel);
}

} // namespace ux::kesto
