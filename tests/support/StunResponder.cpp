/*
 * Answers STUN Binding requests as a server behind a scripted NAT would let the client see them. A
 * request is checked and counted, then dropped if the script loses it or the NAT filters it;
 * otherwise the mapped address for the host and port asked is encoded into a success response. The
 * request count is the only state that changes, so equal requests to the same address get equal
 * answers.
 */
#include "StunResponder.h"

#include <arpa/inet.h>

#include <cstring>

namespace support {

namespace {

uint32_t parseHost(const std::string& host)
{
    in_addr in{};
    inet_pton(AF_INET, host.c_str(), &in);
    return ntohl(in.s_addr);
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v));
}

} // namespace

StunResponder::StunResponder(NatScript s, std::string clientHostPort) : script(s), client(std::move(clientHostPort)) {}

// Without a NAT the client sees its own address, which must be given as host:port. Otherwise the
// port shows what the mapping depends on: 50000 towards the primary address, 100 more for another
// host, 1 more for another port. With AddressAndPortDependent, the secondary host and port
// together give 50101; with AddressDependent, 50100.
void StunResponder::mappedFor(const std::string& host, uint16_t port, uint32_t& address, uint16_t& mappedPort) const
{
    if (script.mapping == NatScript::Mapping::None) {
        const size_t colon = client.rfind(':');
        address = parseHost(client.substr(0, colon));
        mappedPort = uint16_t(std::stoi(client.substr(colon + 1)));
        return;
    }
    address = parseHost("203.0.113.9");
    mappedPort = 50000;
    if (script.mapping == NatScript::Mapping::EndpointIndependent)
        return;
    if (host != kPrimaryHost)
        mappedPort += 100;
    if (script.mapping == NatScript::Mapping::AddressAndPortDependent && port != kPrimaryPort)
        mappedPort += 1;
}

std::vector<uint8_t> StunResponder::answer(const std::vector<uint8_t>& request, const std::string& host, uint16_t port)
{
    if (request.size() < 20 || request[0] != 0x00 || request[1] != 0x01)
        return {};
    // Counted before any loss is decided, so requestsSeen() includes requests that got no answer.
    ++requests;
    uint32_t flags = 0;
    // Looks for CHANGE-REQUEST (0x0003) in steps of 8 bytes, a 4-byte attribute header and a
    // 4-byte value. Its flags sit in the low bits: 0x04 asks for another address, 0x02 for another
    // port, 0x06 for both.
    for (size_t at = 20; at + 8 <= request.size(); at += 8)
        if (request[at] == 0x00 && request[at + 1] == 0x03)
            flags = (uint32_t(request[at + 6]) << 8) | request[at + 7];
    const bool changeIp = flags & 0x04, changePort = flags & 0x02;
    const bool toPrimary = host == kPrimaryHost;
    if ((toPrimary && !script.serverAnswers) || (!toPrimary && !script.alternateAnswers))
        return {};
    // The answer comes from the address asked unless the request moves it; a NAT that
    // filters lets only answers from addresses the client has sent to through.
    const bool fromOtherHost = changeIp;
    const bool fromOtherPort = changePort;
    if (fromOtherHost || fromOtherPort) {
        if (script.filtering == NatScript::Filtering::AddressAndPortDependent)
            return {};
        // An answer from another port of the same host still passes here.
        if (script.filtering == NatScript::Filtering::AddressDependent && fromOtherHost)
            return {};
    }
    uint32_t address = 0;
    uint16_t mappedPort = 0;
    mappedFor(host, port, address, mappedPort);

    // The length stays zero until the attributes are in; the cookie follows it, then the request's
    // transaction ID, by which the client matches the answer.
    std::vector<uint8_t> out = {0x01, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
    out.insert(out.end(), request.begin() + 8, request.begin() + 20);
    put16(out, 0x0020);
    put16(out, 8);
    put16(out, 0x0001);
    // XOR-MAPPED-ADDRESS hides the port under the cookie's upper half: 50000 is 0xC350 and goes
    // out as 0xE242.
    put16(out, uint16_t(mappedPort ^ 0x2112));
    put32(out, address ^ 0x2112A442u);
    if (script.offersOtherAddress) {
        put16(out, 0x802C);
        put16(out, 8);
        put16(out, 0x0001);
        put16(out, kSecondaryPort);
        put32(out, parseHost(kSecondaryHost));
    }
    // The STUN length leaves out the 20-byte header: 12 with the mapped address alone, 24 with
    // OTHER-ADDRESS too.
    const size_t length = out.size() - 20;
    out[2] = uint8_t(length >> 8);
    out[3] = uint8_t(length);
    return out;
}

} // namespace support
