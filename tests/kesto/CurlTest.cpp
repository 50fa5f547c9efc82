#include "kesto/gs/Curl.h"

#include "support/ClosedPort.h"
#include "support/GameServerStandIn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace curl_test {

namespace {

// One repeated byte is enough for the 32-byte key: these tests post plain text and never look at
// an opened frame.
standin::FrameKeys testKeys()
{
    standin::FrameKeys keys;
    keys.titleKey.assign(32, 0x5A);
    return keys;
}

class CurlTest : public ::testing::Test {
protected:
    // The port is known only once the server has started, so the URL is built last. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(curl.setUserAgent("KestoGS/ABCD/A1234567890"), 0);
        // The content type is handed over as a whole header line, while the user agent is the
        // value alone.
        ASSERT_EQ(curl.setContentType("Content-Type: application/octet-stream"), 0);
        url = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/server/alive";
    }

    // Drive the wrapper until the transfer's outcome is there (bounded).
    int waitResult(uint8_t id, uint16_t* status)
    {
        // At 1 ms a round this waits at least 30 seconds, then returns -2, so a transfer that
        // never ends fails the caller's comparison instead of hanging the run.
        for (int i = 0; i < 30000; ++i) {
            // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
            // that returns void.
            EXPECT_EQ(curl.update(), 0);
            const int result = curl.getResult(id, status);
            if (result != -2)
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -2;
    }

    // Declared before curl and so destroyed after it: the server outlives the wrapper's
    // connections.
    standin::GameServerStandIn server{testKeys()};
    impl::Curl curl;
    std::string url;
    // Twelve bytes long; the tests that pass a size of 4 send just "post".
    const std::string posted = "posted bytes";
    std::vector<uint8_t> response;
};

TEST_F(CurlTest, PostsWithHeadersAndCollectsStatusOnce)
{
    server.queueReply(standin::Reply::rawBytes({1, 2, 3}));
    // Old content in the vector shows that request empties it at once, before any answer has come.
    response = {9, 9};
    ASSERT_EQ(curl.request(2, url, posted.data(), static_cast<int32_t>(posted.size()), &response), 0);
    EXPECT_TRUE(response.empty());
    uint16_t status = 0;
    EXPECT_EQ(waitResult(2, &status), 0);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(response, (std::vector<uint8_t>{1, 2, 3}));
    // Collecting the outcome gives up the id, so a second call gets -3, the same as for an id
    // never used.
    EXPECT_EQ(curl.getResult(2, &status), -3);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/server/alive");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "KestoGS/ABCD/A1234567890");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/octet-stream");
    EXPECT_EQ(std::string(requests[0].body.begin(), requests[0].body.end()), posted);
}

TEST_F(CurlTest, ServerErrorStatusIsAnOutcome)
{
    // A 500 is a complete HTTP exchange: the code is 0 and the caller has to look at the status.
    server.queueReply(standin::Reply::status(500));
    ASSERT_EQ(curl.request(0, url, posted.data(), 4, &response), 0);
    uint16_t status = 0;
    EXPECT_EQ(waitResult(0, &status), 0);
    EXPECT_EQ(status, 500);
}

TEST_F(CurlTest, IdRulesAndLimits)
{
    uint16_t status = 0;
    // An empty URL, null data and a zero size are each refused with -3. None of them takes the id,
    // as the loop below still starts a transfer under id 0.
    EXPECT_EQ(curl.request(0, "", posted.data(), 4, &response), -3);
    EXPECT_EQ(curl.request(0, url, nullptr, 4, &response), -3);
    EXPECT_EQ(curl.request(0, url, posted.data(), 0, &response), -3);

    std::vector<uint8_t> answers[7];
    // Ids 0 to 5 run side by side, each with its own vector. With six held, one more request gets
    // -5.
    for (uint8_t id = 0; id < 6; ++id)
        ASSERT_EQ(curl.request(id, url, posted.data(), 4, &answers[id]), 0);
    EXPECT_EQ(curl.request(6, url, posted.data(), 4, &answers[6]), -5);
    // A finished but uncollected transfer still holds its id.
    EXPECT_EQ(waitResult(0, &status), 0);
    ASSERT_TRUE(server.waitForRequests(6, 10000));
    // The server has seen all six requests; these rounds let the answers arrive without collecting
    // them, so id 1 is refused below for being uncollected.
    for (int i = 0; i < 300; ++i) {
        curl.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // From request, -2 means the id is taken; from getResult it means the transfer is still
    // running.
    EXPECT_EQ(curl.request(1, url, posted.data(), 4, &answers[1]), -2);
    for (uint8_t id = 1; id < 6; ++id)
        EXPECT_EQ(waitResult(id, &status), 0);
    // An unknown id is an error to getResult but not to cancel, so a caller may cancel without
    // checking first.
    EXPECT_EQ(curl.getResult(9, &status), -3);
    EXPECT_EQ(curl.cancel(9), 0);
}

TEST_F(CurlTest, NeedsUserAgentAndHeaders)
{
    impl::Curl bare;
    EXPECT_EQ(bare.request(0, url, posted.data(), 4, &response), -4);
    EXPECT_EQ(bare.setUserAgent(""), -3);
    EXPECT_EQ(bare.setUserAgent("agent"), 0);
    // The user agent alone is not enough; the code stays -4 until the content type is set too.
    EXPECT_EQ(bare.request(0, url, posted.data(), 4, &response), -4);
    EXPECT_EQ(bare.setContentType(""), -3);
    EXPECT_EQ(bare.setTimeout(0), -3);
    EXPECT_EQ(bare.setMaxSpeed(0), 0);
    // Nothing recorded: update does not touch libcurl.
    EXPECT_EQ(bare.update(), 0);
}

TEST_F(CurlTest, RefusedConnection)
{
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/api/server/alive";
    ASSERT_EQ(curl.request(3, nowhere, posted.data(), 4, &response), 0);
    // 77 is a marker: without an HTTP answer the status variable is left as it was.
    uint16_t status = 77;
    EXPECT_EQ(waitResult(3, &status), -7);
    EXPECT_EQ(status, 77);
}

TEST_F(CurlTest, HttpsIsSpokenAndOtherSchemesAreRefused)
{
    // Against a port nobody listens on, a scheme that is spoken fails at the connection
    // (-7); a scheme that is refused never gets that far (-9).
    struct Case {
        const char* scheme;
        int want;
    };
    const Case cases[] = {{"http", -7}, {"https", -7}, {"ftp", -9}, {"telnet", -9}};
    const std::string port = std::to_string(closedLoopbackPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        const std::string target = std::string(c.scheme) + "://127.0.0.1:" + port + "/api/server/alive";
        // request accepts even the refused schemes with 0; the refusal shows up later as the
        // transfer's outcome. Each round collects its result, which frees id 4 for the next.
        ASSERT_EQ(curl.request(4, target, posted.data(), 4, &response), 0);
        uint16_t status = 0;
        EXPECT_EQ(waitResult(4, &status), c.want);
    }
}

TEST_F(CurlTest, StalledTransferTimesOut)
{
    // Set before the request so that this transfer runs under the short limit.
    ASSERT_EQ(curl.setTimeout(1), 0);
    server.queueReply(standin::Reply::stall());
    ASSERT_EQ(curl.request(1, url, posted.data(), 4, &response), 0);
    uint16_t status = 0;
    EXPECT_EQ(waitResult(1, &status), -8);
}

// A server that sends its answer at 5 KiB a second, well above the low-speed limit, for
// twenty seconds.
class TricklingServer {
public:
    // The socket listens and the port is filled in before the thread starts, so a test can use the
    // port as soon as the object exists. The thread serves one connection: 100 bytes every 20 ms
    // is 5000 bytes a second, and 1000 chunks make up the promised 100000 bytes in about twenty
    // seconds.
    TricklingServer()
    {
        fd = listenOnLoopback(&port, 1);
        thread = std::thread([this] {
            const int connection = accept(fd, nullptr, nullptr);
            if (connection < 0) return;
            char request[4096];
            (void)recv(connection, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            (void)send(connection, head.data(), head.size(), MSG_NOSIGNAL);
            const std::string chunk(100, 'x');
            for (int i = 0; i < 1000 && !stop; ++i) {
                // MSG_NOSIGNAL turns a write to a connection the client has dropped into an error
                // return; otherwise SIGPIPE could end the test process.
                if (send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            close(connection);
        });
    }
    ~TricklingServer()
    {
        // The order matters: stop ends the sending loop at its next check, shutdown wakes a thread
        // still blocked in accept, and the socket is closed only after the join, when the thread
        // can no longer use it.
        stop = true;
        shutdown(fd, SHUT_RDWR);
        thread.join();
        close(fd);
    }
    int fd = -1;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

TEST_F(CurlTest, ATricklingAnswerEndsAtTheOverallLimit)
{
    TricklingServer trickle;
    EXPECT_EQ(curl.setOverallTimeoutMs(0), -3);
    ASSERT_EQ(curl.setOverallTimeoutMs(300), 0);
    const std::string slow = "http://127.0.0.1:" + std::to_string(trickle.port) + "/api/server/alive";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(curl.request(1, slow, posted.data(), 4, &response), 0);
    uint16_t status = 0;
    EXPECT_EQ(waitResult(1, &status), -8);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 10 ms of slack for clock rounding and shows that the limit, not an
    // early failure, ended the transfer.
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the trickle alone would take twenty seconds";
}

TEST_F(CurlTest, ClosedConnectionHasNoStatus)
{
    server.queueReply(standin::Reply::close());
    ASSERT_EQ(curl.request(1, url, posted.data(), 4, &response), 0);
    uint16_t status = 0;
    // -9 is also the code for a refused scheme, so it does not by itself say that a server was
    // reached.
    EXPECT_EQ(waitResult(1, &status), -9);
}

TEST_F(CurlTest, AnswerOverTheCapIsDropped)
{
    // One byte more than the cap, the smallest answer that must be dropped.
    server.queueReply(standin::Reply::rawBytes(std::vector<uint8_t>(impl::Curl::kMaxResponseBytes + 1, 0x41)));
    ASSERT_EQ(curl.request(1, url, posted.data(), 4, &response), 0);
    uint16_t status = 0;
    const int result = waitResult(1, &status);
    // The status line had come, so the outcome carries it, but no partial body stays.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(response.empty());
}

TEST_F(CurlTest, CancelDropsARunningTransfer)
{
    server.queueReply(standin::Reply::stall());
    ASSERT_EQ(curl.request(4, url, posted.data(), 4, &response), 0);
    // The transfer advances only inside update, so keep calling it until the server has the
    // request; cancel then meets a transfer that is really under way.
    for (int i = 0; i < 10000 && server.requestCount() == 0; ++i) {
        curl.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(curl.cancel(4), 0);
    uint16_t status = 0;
    EXPECT_EQ(curl.getResult(4, &status), -3);
    // The cancelled id can be used again at once, and the stalled transfer leaves nothing behind
    // that disturbs the new one.
    server.queueReply(standin::Reply::frame());
    EXPECT_EQ(curl.request(4, url, posted.data(), 4, &response), 0);
    EXPECT_EQ(waitResult(4, &status), 0);
}

} // namespace

} // namespace curl_test
