#include "NetPlayFuzzTarget.h"

#include "match/NetPlay.h"

#include "online/NetworkManager.h"
#include "RecordingNetworkManager.h"
#include "NetPlayLoop.h"

#include <algorithm>
#include <memory>

namespace {

using namespace Nubi::NetPlay;

class NullHooks : public ExchangeHooks {
public:
    void onSeed(uint32_t) override {}
    void onRuleOptions(const uint8_t*) override {}
    void setPlayerFrame(int, uint32_t) override {}
    void syncOperatorFrame(int, uint32_t) override {}
    void requestFieldOver(int) override {}
    bool playerFrame(int, uint32_t* frame) override
    {
        *frame = 1;
        return true;
    }
};

size_t g_decoded = 0;

} // namespace

// Byte 0 picks the connection; the rest is one datagram, fed to the decoder and to an
// exchange of a four-slot match (two humans, two computers), then the exchange's per-player
// and per-frame steps run over what it took in.
extern "C" int netPlayFuzzTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int connection = static_cast<int>(data[0] % 6) - 1;
    std::vector<uint8_t> datagram(data + 1, data + size);  // its own block, so over-reads show
    Message m;
    if (decodeMessage(datagram.data(), datagram.size(), m) == DecodeResult::kOk) ++g_decoded;

    support::LoopMatching matching;
    support::RecordingNetworkManager network;
    NullHooks hooks;
    ExchangeConfig config;
    config.playerCount = 4;
    config.localSlot = 0;
    config.slotFlags[2] = 0x08;
    config.slotFlags[3] = 0x10;
    config.matching = &matching;
    config.network = &network;
    config.hooks = &hooks;
    auto exchange = std::make_unique<Exchange>(nullptr, 0, config);
    for (int i = 0; i < 3; ++i) exchange->onReceive(connection, datagram.data(), datagram.size());
    for (int s = 0; s < 4; ++s) {
        exchange->processPlayerMessages(s);
        exchange->applyPlayerEnd(s, false);
        uint8_t b = 0;
        while (exchange->readInput(s, &b)) {}
    }
    exchange->runStartBarrier();
    exchange->update();
    return 0;
}

namespace {

std::vector<uint8_t> withConnection(int connection, const Message& message)
{
    // Sized first and filled: GCC 12 misreads a range insert after a list-initialised vector
    // as an out-of-bounds copy.
    std::vector<uint8_t> bytes(1 + size_t(message.length));
    bytes[0] = static_cast<uint8_t>(connection + 1);
    std::copy(message.bytes, message.bytes + message.length, bytes.begin() + 1);
    return bytes;
}

} // namespace

size_t netPlayFuzzDecoded()
{
    return g_decoded;
}

std::vector<std::vector<uint8_t>> netPlayFuzzSeeds()
{
    const uint16_t options[5] = {1, 2, 3, 4, 5};
    const uint8_t input[] = {1, 1, 0, 0, 0, 4, 0x11, 0x22, 0x33, 0x44, 1, 0, 0, 0, 0, 0};
    Message packet;
    std::vector<std::vector<uint8_t>> seeds = {
        withConnection(1, buildStartBarrier(1, 0)),
        withConnection(1, buildSeed(77)),
        withConnection(0, buildRuleOptions(options, 1, 30)),
        withConnection(0, buildLineProbe(0, 1, 1234, false)),
        withConnection(1, buildLineProbe(1, 1, 1234, true)),
        withConnection(1, buildPlayerEnd(1, 20, true, false)),
        withConnection(1, buildPlayerEnd(3, 20, false, true)),
        withConnection(1, buildHandicapMenu(1, 2, 3, 0x80, 1, 0)),
        withConnection(1, buildMenuCommand(1, 2, 3, true, false)),
        withConnection(1, buildHaltFrame(1, 900)),
    };
    if (buildInputPacket(1, 3, input, sizeof input, packet)) seeds.push_back(withConnection(1, packet));
    return seeds;
}
