#pragma once

// The link's client for the TURN relay: a small machine of named states, stepped once per
// request, periodic update or received packet, that allocates a relayed address (answering
// the long-term credential challenge), refreshes and releases it and binds relay channels.
// All calls come from the link's state-machine thread.

#include "kesto/link/LinkPacketProcessorBase.h"
#include "kesto/link/TurnRequests.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ux::kesto {

struct TurnState {
    using Action = std::function<void(TurnStateInformationBlock& info)>;
    using Update = std::function<std::string(TurnStateInformationBlock& info)>;

    explicit TurnState(std::string stateName) : name(std::move(stateName)) {}
    virtual ~TurnState() {}

    std::string name;
    std::vector<Action> enter;
    std::vector<Update> update;
    std::vector<Action> exit;
};

class TurnStateMachine {
public:
    // One step; false when the current name names no state.
    bool step(TurnStateInformationBlock& info);
    // Make `name` current with its enter actions still to run; throws "Not found state" when
    // there is no such state.
    void setState(const std::string& name);
    void add(std::unique_ptr<TurnState> state);

    std::string current;
    int32_t status = 0;
    std::map<std::string, std::unique_ptr<TurnState>> states;
};

class TurnPacketProcessor : public LinkPacketProcessorBase<TurnPacketProcessor> {
public:
    class Impl;

    explicit TurnPacketProcessor(LinkSendFunction send);
    ~TurnPacketProcessor() override;
    TurnPacketProcessor(const TurnPacketProcessor&) = delete;
    TurnPacketProcessor& operator=(const TurnPacketProcessor&) = delete;

    bool requestAllocate(const RemoteAddressPtr& server, const std::string& userName, const std::string& password);
    bool requestChannelBind(const std::string& peerHost, const std::string& peerPort, uint16_t channelNumber);
    bool requestRefresh(uint32_t lifetime);
    bool update();
    // Always 0, so that the dispatch goes on to the next handler.
    int recvPacket(const ReceivePacketPtr& packet);
    void reset();

    bool getAllocateResult(bool& finished, bool& ok);
    bool getChannelBindResult(bool& ok);
    bool getRefreshResult(bool& finished);
    void getMappedAddress(std::string& host, std::string& port) const;
    void getRelayedAddress(std::string& host, std::string& port) const;

    // The current state's name, and the shared record (for the link's refresh bookkeeping
    // and for tests).
    const std::string& getStateName() const;
    const TurnStateInformationBlock& getInformation() const;

private:
    Impl* impl;
};

} // namespace ux::kesto
