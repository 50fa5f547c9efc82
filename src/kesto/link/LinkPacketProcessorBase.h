#pragma once

// The base of the link's packet processors: the function through which they send (the
// link's version queues the packet on its send queue).

#include "kesto/link/LinkPacket.h"
#include "kesto/util/Base.h"

#include <functional>
#include <memory>

namespace ux::kesto {

using LinkSendFunction = std::function<void(const std::shared_ptr<SendPacket>& packet)>;

template <class Processor>
class LinkPacketProcessorBase : public util::Base {
public:
    explicit LinkPacketProcessorBase(LinkSendFunction send) : sendFunction(std::move(send)) {}
    ~LinkPacketProcessorBase() override {}

protected:
    LinkSendFunction sendFunction;
};

} // namespace ux::kesto
