// The stand-in link server's relay information leads to a working allocation on the real
// coturn relay of the test fixture.

#include "kesto/link/LinkTask.h"

#include "LinkEndpoint.h"
#include "support/LinkServerStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace link_server_coturn_test {

namespace {

using namespace ux::kesto;

// Takes the relay's address and credentials from the link server's answer alone: the request goes
// through link::Task, the answer through parseTurnServerInfo, and the parsed values open an
// allocation on the real relay.
TEST(LinkServerCoturn, RelayInformationAllocatesOnTheFixture)
{
    support::TurnServerFixture relay;
    ASSERT_TRUE(relay.start()) << relay.failure();

    LinkTitleServerConfig title;
    ASSERT_TRUE(applyLinkKeySettings(KestoSettings{}, title));
    // Set after applyLinkKeySettings, which writes the settings' host into serverUri.
    title.serverUri = "127.0.0.1";
    title.gameId = "TMBL";
    standin::LinkServerStandIn server("TMBL", title.keyMix.maskedTable, title.keyMix.mask);
    ASSERT_TRUE(server.start());
    server.useRelay(relay);
    title.serverPort = server.port();

    link::Task task;
    LinkClientConfig client;
    client.zentikId = "A0000000001";
    ASSERT_EQ(task.setLinkParam(LinkHttpConfig{}, title, client), 0);
    std::string answer;
    ASSERT_EQ(task.getTurnServerInfo(0, &answer), 0);
    // 2 is the code for a request still running. The answer string must outlive the loop, since it
    // is filled while update drives the transfer.
    uint16_t status[2] = {};
    int result = 2;
    for (int i = 0; i < 10000 && result == 2; ++i) {
        task.update();
        result = task.getResult(0, status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(result, 0);
    TurnServerInfo info;
    ASSERT_EQ(link::parseTurnServerInfo(answer, info), 0);
    EXPECT_EQ(info.port, relay.port());

    LinkEndpoint end;
    ASSERT_TRUE(end.turn.requestAllocate(ipv4Address(info.host.c_str(), info.port), info.id, info.pw));
    bool finished = false, ok = false;
    // finished just ends the wait; whether the relay granted the allocation is in ok.
    end.pumpUntil([&] {
        end.turn.getAllocateResult(finished, ok);
        return finished;
    });
    EXPECT_TRUE(ok) << relay.logText();
}

} // namespace

} // namespace link_server_coturn_test
