#pragma once

// The online service of the lab on loopback: the game-server stand-in with a permissive
// answer set, the link-server stand-in that pairs match polls and hands out the relay, and
// the coturn relay; and the cabinet folders whose settings point at them.

#include "GameServerDocuments.h"
#include "GameServerStandIn.h"
#include "LinkServerStandIn.h"
#include "TurnServerFixture.h"
#include "UdpProxy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace support {

class OnlineLabServices {
public:
    OnlineLabServices();
    ~OnlineLabServices();

    // Bind the servers (0: a port the system chooses) and start the relay; false with
    // `failure()` naming what did not start (nothing is left running then).
    bool start(uint16_t gameServerPort = 0, uint16_t linkServerPort = 0);
    void stop();

    // Write `folder`/cabinet_settings.txt for cabinet `number` (1 or 2): free play, straight
    // to the main menu (or, without `atMainMenu`, at the attract screens), its own identity
    // and these servers; then `moreSettings`, lines of settings not named above. Each setting
    // is written once: the game warns of a setting given twice.
    bool writeCabinet(const std::string& folder, int number, bool atMainMenu = true,
                      const std::string& moreSettings = {}) const;
    // Start the servers and write two fresh cabinet folders, `root`/cabinet1 and
    // `root`/cabinet2 (whatever was under `root` goes); false with `failure()` naming what
    // did not start or could not be written.
    bool startWithCabinets(const std::string& root, std::string folders[2]);

    // A line such as a player has at home between every two cabinets that meet from now on:
    // each datagram between their direct addresses waits `delayMs` on its way and
    // `lossPerMille` of them (out of 1000) are lost, both ways. The link server shows each
    // cabinet the other's direct address on a proxy of the lab's that makes the line; the
    // relay is not slowed (a line that fails the link's check goes through it as at home).
    // Call it after start; a match already made keeps the line it had.
    void setLine(uint32_t delayMs, uint32_t lossPerMille);
    // Datagrams the lines have carried and lost so far.
    uint64_t lineForwarded() const;
    uint64_t lineDropped() const;

    const std::string& failure() const { return failure_; }
    standin::GameServerStandIn& games() { return *games_; }
    standin::LinkServerStandIn& links() { return *links_; }
    standin::GameServerDocuments& documents() { return *documents_; }
    TurnServerFixture& relay() { return relay_; }

private:
    std::string throughLine(size_t member, size_t viewer, const std::string& route);

    std::unique_ptr<standin::GameServerStandIn> games_;
    std::unique_ptr<standin::LinkServerStandIn> links_;
    std::unique_ptr<standin::GameServerDocuments> documents_;
    TurnServerFixture relay_;
    std::string failure_;

    mutable std::mutex lineLock_;
    UdpProxy::Rules lineRules_;
    std::string viewerRoute_;  // the route of the member being told the match, just seen
    // One proxy a pair of direct ports met, the lower port on its A side.
    std::map<std::pair<uint16_t, uint16_t>, std::unique_ptr<UdpProxy>> lines_;
};

} // namespace support
