#pragma once

// One end of a link for tests against a real relay: a loopback UDP socket with the link's
// send queue, receive thread, TURN client and dispatcher, pumped as the link's
// state-machine thread would pump them (one turn a millisecond).

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkTransport.h"
#include "kesto/link/TurnPacketProcessor.h"
#include "platform/SysThread.h"
#include "support/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

struct LinkEndpoint {
    explicit LinkEndpoint(ux::kesto::LinkReceiveThread::AppDataCallback callback = nullptr)
        : udp(open()),
          sender(udp, ux::kesto::linkNowTicks()),
          receiver(udp, ux::kesto::linkNowTicks(), nullptr, std::move(callback), nullptr),
          turn([this](const std::shared_ptr<ux::kesto::SendPacket>& packet) { sender.send(packet, 0); })
    {
        dispatcher.addHandler([this](const ux::kesto::ReceivePacketPtr& packet) { return turn.recvPacket(packet); });
        // Relay answers go to the TURN client only; the rest (peer messages) is kept.
        dispatcher.addHandler([this](const ux::kesto::ReceivePacketPtr& packet) {
            if (packet->attributes.empty() || packet->hasAttribute<ux::kesto::LinkPacketResponseAllocateTurn>() ||
                packet->hasAttribute<ux::kesto::LinkPacketResponseRefreshTurn>() ||
                packet->hasAttribute<ux::kesto::LinkPacketResponseChannelBind>())
                return 0;
            unclaimed.push_back(packet);
            return 1;
        });
        receiver.start();
    }

    static std::shared_ptr<ux::kesto::Udp> open()
    {
        auto udp = std::make_shared<ux::kesto::Udp>();
        ux::kesto::UdpPortConfig config;
        config.family = AF_INET;
        config.receiveTimeoutMs = 60000;
        config.sendTimeoutMs = 60000;
        auto any = ipv4Address("127.0.0.1", 0);
        std::memcpy(config.address, any->getSockAddr(), 16);
        config.addressLength = 16;
        udp->open(config);
        return udp;
    }

    // One turn: hand over received packets, step the TURN client, flush the queue.
    void turnOnce()
    {
        std::vector<ux::kesto::ReceivePacketPtr> packets;
        receiver.getReceivePackets(packets);
        for (auto& packet : packets)
            dispatcher.dispatch(packet);
        turn.update();
        sender.sendAll();
        sysSleepMs(1);
    }

    // Turns until `done` holds, at most `limitMs` milliseconds of turns.
    bool pumpUntil(const std::function<bool()>& done, int limitMs = 10000)
    {
        for (int i = 0; i < limitMs; ++i) {
            if (done())
                return true;
            turnOnce();
        }
        return done();
    }

    std::string localText() const { return "127.0.0.1:" + std::to_string(udp->localPort()); }

    std::shared_ptr<ux::kesto::Udp> udp;
    ux::kesto::LinkSend sender;
    ux::kesto::LinkReceiveThread receiver;
    ux::kesto::TurnPacketProcessor turn;
    ux::kesto::LinkPacketDispatcher dispatcher;
    std::vector<ux::kesto::ReceivePacketPtr> unclaimed;
};
