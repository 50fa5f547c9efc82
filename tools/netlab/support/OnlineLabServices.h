#pragma once

// The online service of the lab on loopback: the game-server stand-in with a permissive
// answer set, the link-server stand-in that pairs match polls and hands out the relay, and
// the coturn relay; and the cabinet folders whose settings point at them.

#include "GameServerDocuments.h"
#include "GameServerStandIn.h"
#include "LinkServerStandIn.h"
#include "TurnServerFixture.h"

#include <cstdint>
#include <memory>
#include <string>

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

    const std::string& failure() const { return failure_; }
    standin::GameServerStandIn& games() { return *games_; }
    standin::LinkServerStandIn& links() { return *links_; }
    standin::GameServerDocuments& documents() { return *documents_; }
    TurnServerFixture& relay() { return relay_; }

private:
    std::unique_ptr<standin::GameServerStandIn> games_;
    std::unique_ptr<standin::LinkServerStandIn> links_;
    std::unique_ptr<standin::GameServerDocuments> documents_;
    TurnServerFixture relay_;
    std::string failure_;
};

} // namespace support
