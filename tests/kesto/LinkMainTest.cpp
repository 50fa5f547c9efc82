// The link facade's argument checks that need no socket: set-up records refused field by
// field, and every operation of a link that was never set up; the pauses a link is made with.

#include "kesto/gs/GsConfig.h"
#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace link_main_test {

using namespace ux::kesto;

namespace {

// Baseline that the refusal test spoils one field at a time. Keep every field acceptable: if this
// record were refused by itself, each case would pass without testing its own field.
LinkSetupConfig validSetup()
{
    LinkSetupConfig config;
    config.serverUri = "127.0.0.1";
    config.gameId = "TBLO";
    config.majorVersion = 1;
    config.minorVersion = 0;
    config.countryCode = "JPN";
    config.zentikId = "ABCDEFGHIJK";
    config.mainId = "01234567890";
    return config;
}

TEST(LinkMainTest, SetupRefusesEachBadFieldWithoutBuildingAnything)
{
    struct Case {
        const char* name;
        std::function<void(LinkSetupConfig&)> spoil;
    };
    // Each entry changes one field, so a refusal points at that field. The last two country codes
    // still have three bytes ("J\xC3\xA9" is J plus two bytes), so it is the kind of character
    // that gets them refused, not the length.
    const Case cases[] = {
        {"empty server", [](LinkSetupConfig& c) { c.serverUri.clear(); }},
        {"game id of 3", [](LinkSetupConfig& c) { c.gameId = "TBL"; }},
        {"game id of 5", [](LinkSetupConfig& c) { c.gameId = "TBLOX"; }},
        {"major 100", [](LinkSetupConfig& c) { c.majorVersion = 100; }},
        {"minor 100", [](LinkSetupConfig& c) { c.minorVersion = 100; }},
        {"zentik id of 10", [](LinkSetupConfig& c) { c.zentikId = "ABCDEFGHIJ"; }},
        {"main id of 12", [](LinkSetupConfig& c) { c.mainId = "012345678901"; }},
        {"country of 2", [](LinkSetupConfig& c) { c.countryCode = "JP"; }},
        {"country with a digit", [](LinkSetupConfig& c) { c.countryCode = "J1N"; }},
        {"country with a high byte", [](LinkSetupConfig& c) { c.countryCode = "J\xC3\xA9"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkSetupConfig config = validSetup();
        c.spoil(config);
        LinkMain link;
        EXPECT_EQ(link.setup(config, LinkReceiveHandler{}), -2);
        // The context and state are read after the refusal to show that it left no trace: no local
        // port taken, still in the startup state, and no sender made.
        EXPECT_EQ(link.getImpl()->getContext().localPort, 0);
        EXPECT_EQ(link.getImpl()->getCurrentStateId(), kStateStartup);
        EXPECT_FALSE(link.getImpl()->getContext().sender);
    }
}

// The pauses a link is made with reach its context: the game's own by default (the retry
// table 2, 2, 4, 8, 15 s and a quality run judged after five whole seconds), a test's when given.
TEST(LinkMainTest, ItsPausesComeFromTheSettingsItIsMadeWith)
{
    {
        LinkMain link{KestoSettings{}};
        const LinkContext& context = link.getImpl()->getContext();
        EXPECT_EQ(std::vector<uint8_t>(context.retryWaitSeconds, context.retryWaitSeconds + 5),
                  (std::vector<uint8_t>{2, 2, 4, 8, 15}));
        EXPECT_EQ(context.qualityRunSeconds, 5);
        // Index 9 lies past the five entries, and the wait stays at the last one, 15 s, instead of
        // reading beyond the table.
        EXPECT_EQ(context.retryWaitTicks(9), 15 * kTicksPerSecond);
    }
    // The settings must be filled in before the link is constructed, since that is when its
    // context takes them.
    KestoSettings settings;
    settings.linkPauses.retryWaitSeconds = {0, 1, 3, 5, 7};
    settings.linkPauses.qualityRunSeconds = 1;
    LinkMain link{settings};
    const LinkContext& context = link.getImpl()->getContext();
    EXPECT_EQ(std::vector<uint8_t>(context.retryWaitSeconds, context.retryWaitSeconds + 5),
              (std::vector<uint8_t>{0, 1, 3, 5, 7}));
    EXPECT_EQ(context.qualityRunSeconds, 1);
    // A wait of 0 s gives 0 ticks, so a test can retry without any pause.
    EXPECT_EQ(context.retryWaitTicks(0), 0);
    EXPECT_EQ(context.retryWaitTicks(4), 7 * kTicksPerSecond);
}

TEST(LinkMainTest, ALinkThatWasNeverSetUpRefusesEverything)
{
    LinkMain link;
    LinkStartConfig start;
    start.minPlayer = 1;
    start.maxPlayer = 1;
    EXPECT_EQ(link.start(start), -3);
    EXPECT_EQ(link.end(), -3);
    // The buffer is real and the size is not zero, so the refusals come from the missing set-up
    // and not from the arguments. Packet calls answer -2 here, where start and end answer -3.
    uint8_t bytes[4] = {};
    EXPECT_EQ(link.sendPacket(0, bytes, 4), -2);
    // The size query returns an unsigned count, so it reports 0 where the other packet calls
    // return a negative code.
    EXPECT_EQ(link.getReceivePacketSize(0), 0u);
    EXPECT_EQ(link.receivePacket(0, bytes, 4), -2);
    EXPECT_EQ(link.getPlayerState(0), 0);
    EXPECT_FALSE(link.isServerAvailable());
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(link.isHost());
    EXPECT_FALSE(link.isEnded());
    EXPECT_FALSE(link.isMatched());
}

} // namespace

} // namespace link_main_test
