// Costs of the link's datagram codec: a 64-byte application-data message with the match key
// built and parsed, a STUN success answer decoded, and a line-quality probe round trip.

#include "kesto/link/LinkPacket.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace ux::kesto;

namespace {

// The same 32 bytes go to both the build and the parse of the application-data benchmark, where
// the length is passed as a literal 32. Resizing the array means changing those literals too.
const uint8_t kKey[32] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3,
                          2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5};

// Builds the one message that the keyed benchmark sends again and again. The payload byte at i is
// i * 13 cut to eight bits, so index 20 gives 260, stored as 4. As 13 is odd, the 64 values all
// differ, and a shifted or shortened payload can't compare equal to the original.
std::shared_ptr<SendPacket> appData()
{
    auto packet = std::make_shared<SendPacket>();
    std::vector<uint8_t> payload(64);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 13);
    packet->setPayload(payload.data(), payload.size());
    // The channel number travels as an attribute beside the payload. The check before the timed
    // loop compares the payload alone, so a lost attribute would not show there.
    packet->addAttribute(LinkPacketAttrChannelNumber{12});
    return packet;
}

// Times build and parse together, since each pass parses the bytes it has just built. The packet
// and the output buffer are made once, outside the loop, so their setup stays out of the figure.
void BM_AppDataBuildAndParseWithKey(benchmark::State& state)
{
    auto packet = appData();
    // The size must match the 65536 passed as the capacity in each build call.
    std::vector<uint8_t> out(65536);
    {
        uint32_t length = 0;
        ReceivePacketPtr back;
        // The order of the tests matters: the parse needs the length the build wrote, and back may
        // be read only after a parse that returned 0. Checking once here keeps the comparison out
        // of the timed loop.
        if (buildLinkPacket(packet, out.data(), 65536, &length, kKey, 32, 0) != 0 ||
            parseLinkPacket(back, out.data(), length, kKey, 32) != 0 || back->payload != packet->payload)
            state.SkipWithError("the message does not round-trip");
    }
    for (auto _ : state) {
        uint32_t length = 0;
        buildLinkPacket(packet, out.data(), 65536, &length, kKey, 32, 0);
        // A new pointer each pass, so making the parsed packet and releasing it at the end of the
        // pass both count towards the time.
        ReceivePacketPtr back;
        parseLinkPacket(back, out.data(), length, kKey, 32);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_AppDataBuildAndParseWithKey);

// Decodes a fixed answer with no key, passed as null with length 0, so nothing is built in the
// timed loop.
void BM_StunSuccessDecode(benchmark::State& state)
{
    // An Allocate success: XOR-RELAYED-ADDRESS, XOR-MAPPED-ADDRESS, LIFETIME.
    std::vector<uint8_t> bytes = {0x01, 0x03, 0x00, 0x20, 0x21, 0x12, 0xA4, 0x42,
                                  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                  0x00, 0x16, 0x00, 0x08, 0x00, 0x01, 0xE1, 0x12, 0x5E, 0x12, 0xA4, 0x43,
                                  0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xA1, 0x47, 0x5E, 0x12, 0xA4, 0x43,
                                  0x00, 0x0D, 0x00, 0x04, 0x00, 0x00, 0x02, 0x58};
    ReceivePacketPtr check;
    // Proves once that the bytes are accepted. Otherwise the loop could be timing an early
    // rejection instead of a full decode.
    if (parseLinkPacket(check, bytes.data(), uint32_t(bytes.size()), nullptr, 0) != 0)
        state.SkipWithError("the answer does not decode");
    for (auto _ : state) {
        ReceivePacketPtr packet;
        parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(BM_StunSuccessDecode);

void BM_BindingSuccessDecode(benchmark::State& state)
{
    // A STUN header gives the length of what follows its 20 bytes, here 0x0020 = 32, made of
    // attributes of 12, 12 and 8 bytes. Adding or dropping an attribute means changing that length
    // as well.
    std::vector<uint8_t> bytes = {0x01, 0x01, 0x00, 0x20, 0x21, 0x12, 0xA4, 0x42,
                                  1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                  0x00, 0x20, 0x00, 0x08, 0x00, 0x01, 0xE1, 0x12, 0x5E, 0x12, 0xA4, 0x43,
                                  0x80, 0x2C, 0x00, 0x08, 0x00, 0x01, 0x0D, 0x97, 0x7F, 0x00, 0x00, 0x02,
                                  0x80, 0x22, 0x00, 0x04, 't', 'e', 's', 't'};
    ReceivePacketPtr check;
    if (parseLinkPacket(check, bytes.data(), uint32_t(bytes.size()), nullptr, 0) != 0)
        state.SkipWithError("the answer does not decode");
    for (auto _ : state) {
        ReceivePacketPtr packet;
        parseLinkPacket(packet, bytes.data(), uint32_t(bytes.size()), nullptr, 0);
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(BM_BindingSuccessDecode);

// Builds and parses a probe without a key, reusing one packet and one buffer for all passes.
void BM_LineQualityRoundTrip(benchmark::State& state)
{
    auto packet = std::make_shared<SendPacket>();
    packet->addAttribute(LinkPacketLineQuality{});
    std::vector<uint8_t> out(65536);
    int32_t clock = 0;
    for (auto _ : state) {
        uint32_t length = 0;
        // The last argument goes up by one before each build, so the first pass uses 1 and no two
        // neighbouring passes build with the same value.
        buildLinkPacket(packet, out.data(), 65536, &length, nullptr, 0, ++clock);
        ReceivePacketPtr back;
        parseLinkPacket(back, out.data(), length, nullptr, 0);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_LineQualityRoundTrip);

} // namespace

BENCHMARK_MAIN();
