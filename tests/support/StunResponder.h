#pragma once

// A scripted STUN server for the NAT cases loopback cannot show: it answers Binding requests
// as a server with a primary and a secondary address would, seen through a NAT whose mapping
// and filtering behaviour the script chooses, and loses the answers the script says are lost.
// It speaks bytes with its own encoder, so the client's codec is checked, not reused.

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct NatScript {
    enum class Mapping { None, EndpointIndependent, AddressDependent, AddressAndPortDependent };
    enum class Filtering { Open, AddressDependent, AddressAndPortDependent };

    Mapping mapping = Mapping::EndpointIndependent;
    Filtering filtering = Filtering::Open;
    bool serverAnswers = true;     // answers to the primary address arrive
    bool alternateAnswers = true;  // answers to the secondary address arrive
    bool offersOtherAddress = true;
};

class StunResponder {
public:
    StunResponder(NatScript script, std::string clientHostPort);

    static constexpr const char* kPrimaryHost = "127.0.0.1";
    static constexpr const char* kSecondaryHost = "127.0.0.2";
    static constexpr uint16_t kPrimaryPort = 23478;
    static constexpr uint16_t kSecondaryPort = 23479;

    // The answer datagram to a request sent to host:port, or empty when it is lost (or the
    // request is no Binding request).
    std::vector<uint8_t> answer(const std::vector<uint8_t>& request, const std::string& host, uint16_t port);

    int requestsSeen() const { return requests; }

private:
    // The public address the NAT shows towards host:port.
    void mappedFor(const std::string& host, uint16_t port, uint32_t& address, uint16_t& mappedPort) const;

    NatScript script;
    std::string client;
    int requests = 0;
};

} // namespace support
