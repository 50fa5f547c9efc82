// What the shell hands upward: the popups' view of the network manager's players.

#include "menu/InternetTopMenuMemory.h"
#include "menu/PopupOnlineServices.h"
#include "online/ArcadePlayState.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchingLink.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"
#include "runtime/shell/ShellConnect.h"
#include "support/ScopedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace shell_connect_test {
namespace {

// Two linked cabinets in one process: each end's packets wait in the other end's queue, and
// the test says when the link server has matched them.
class LinkEnd final : public MatchingLink {
public:
    bool isConnected() const override { return linked; }
    bool isServerAvailable() const override { return true; }
    bool isEnded() const override { return !searching; }
    bool isMatched() const override { return linked; }
    bool isHost() const override { return host; }
    uint8_t getPlayerState(uint32_t) const override { return linked ? 0 : 1; }
    int start(const ux::kesto::LinkStartConfig&) override
    {
        searching = true;
        return 0;
    }
    int end() override
    {
        searching = linked = false;
        return 0;
    }
    int sendPacket(uint32_t, const void* data, uint64_t size) override
    {
        if (!linked) return -2;
        const auto* bytes = static_cast<const uint8_t*>(data);
        other->waiting.emplace_back(bytes, bytes + size);
        return 0;
    }
    uint64_t getReceivePacketSize(uint32_t) override { return waiting.empty() ? 0 : waiting.front().size(); }
    int receivePacket(uint32_t, void* buffer, uint64_t size) override
    {
        if (waiting.empty() || size < waiting.front().size()) return -1;
        std::memcpy(buffer, waiting.front().data(), waiting.front().size());
        waiting.pop_front();
        return 0;
    }

    bool host = false;
    bool searching = false;
    bool linked = false;
    LinkEnd* other = nullptr;
    std::deque<std::vector<uint8_t>> waiting;
};

void nameLocalPlayer(const char16_t* name)
{
    PlayerTableEntry& e = playerTable.entries[0];
    std::memset(e.secondName, 0, sizeof e.secondName);
    std::memcpy(e.secondName, name, std::char_traits<char16_t>::length(name) * 2);
    std::memcpy(e.firstName, e.secondName, sizeof e.firstName);
}

std::u16string nameOf(PopupOnlineServices* services, int index)
{
    char16_t name[PopupOnlineServices::kNameUnits];
    std::memset(name, 0xFF, sizeof name);
    if (!services->playerName(index, name)) return u"(absent)";
    return name;
}

// A player who signs out of a network match sends the menus back; the online menus' memory
// must start afresh then, which only the lobby layer above the user table can reset.
TEST(ShellConnect, ASignOutResetReachesTheOnlineMenusMemory)
{
    shellConnect();
    internetMenuLastCursor = internetMenuTransition = clubPrevTransition = 3;
    clubRuleFamily = 2;
    roomSettingsSaved = true;
    onlineMenuResetFlags();
    EXPECT_EQ(internetMenuLastCursor, 0);
    EXPECT_EQ(internetMenuTransition, 0);
    EXPECT_EQ(clubPrevTransition, 0);
    EXPECT_EQ(clubRuleFamily, 0);
    EXPECT_FALSE(roomSettingsSaved);
}

TEST(ShellConnect, ThePopupsSeeThePlayersOfTheRunningInternetConnection)
{
    playerTableClear();
    playerTable.count = 1;
    std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
    playerTable.entries[0].userId = 7;
    playerTable.entries[0].inUse = 1;
    playerSaveNetDefaults(&playerTable.entries[0].net);
    arcadePlayState.reset();
    arcadePlayState.cardPlayer.playerId = 1234;

    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped(&manager);
    shellConnect();
    EXPECT_EQ(popupOnlineServices()->playerCount(), 0) << "no connection, no players";

    LinkEnd hostLink, guestLink;
    hostLink.host = true;
    hostLink.other = &guestLink;
    guestLink.other = &hostLink;
    MatchingInet_Win host(nullptr, &hostLink), guest(nullptr, &guestLink);
    for (MatchingInet_Win* m : {&host, &guest}) {
        m->start();
        m->setRuleChoice(1);
        m->update();
    }
    ASSERT_TRUE(hostLink.searching && guestLink.searching);
    hostLink.linked = guestLink.linked = true;
    // Both cabinets run in this process: each takes the local player's name as it links.
    nameLocalPlayer(u"ALICE");
    host.update();
    nameLocalPlayer(u"BRUNO");
    guest.update();
    for (int frames = 0; frames < 20 && !(host.isPeerProfileReceived() && guest.isPeerProfileReceived()); ++frames) {
        host.update();
        guest.update();
    }
    ASSERT_TRUE(host.isPeerProfileReceived());

    // The host's network manager runs its internet connection with the host's matching.
    manager.matching = &host;
    manager.connectionOpen = 1;
    manager.connectionKind = NetworkManager::kConnectionInternet;
    manager.phase = NetworkManager::kPhaseRunning;
    PopupOnlineServices* services = popupOnlineServices();
    EXPECT_EQ(services->playerCount(), 2);
    EXPECT_EQ(nameOf(services, 0), u"ALICE");
    EXPECT_EQ(nameOf(services, 1), u"BRUNO");
    EXPECT_EQ(nameOf(services, 2), u"(absent)");
    EXPECT_EQ(nameOf(services, -1), u"(absent)");
    EXPECT_FALSE(services->authenticationBusy());

    // Once the connection is stopped, nobody is listed.
    manager.connectionOpen = 0;
    EXPECT_EQ(services->playerCount(), 0);
    EXPECT_EQ(nameOf(services, 0), u"(absent)");
    manager.matching = nullptr;
    manager.phase = NetworkManager::kPhaseIdle;
    playerTableClear();
    arcadePlayState.reset();
}

} // namespace
} // namespace shell_connect_test
