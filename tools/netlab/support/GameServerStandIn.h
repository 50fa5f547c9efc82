#pragma once

// A stand-in for the online game server on loopback: a small HTTP/1.1 POST server on a
// thread of its own that opens request frames with its own codec (written directly on
// OpenSSL and zlib, never sharing the client's), records every request, and answers each
// one as the test scripted it: a framed answer, an HTTP error, an empty body, raw bytes,
// a stall or a closed connection.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

// The key material the stand-in shares with the client under test.
struct FrameKeys {
    std::vector<uint8_t> titleKey;          // 32 bytes
    std::array<uint8_t, 32> maskTable{};
    uint8_t maskConstant = 0;
};

// What a request frame carried, as the stand-in's own codec read it.
struct OpenedFrame {
    bool ok = false;           // marks right, body decrypted and inflated, CRC matched
    std::string error;         // why not
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    std::string gameId;
    uint32_t payloadCrc = 0;
    uint32_t randomBytes = 0;
    std::string payload;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::vector<uint8_t> body;
    OpenedFrame frame;
};

// How the stand-in answers one request.
struct Reply {
    enum class Kind { Frame, HttpStatus, EmptyBody, Raw, Stall, Close };
    Kind kind = Kind::Frame;
    int httpStatus = 200;            // HttpStatus: the status line's code (empty body)
    uint16_t resultCode = 0;         // Frame: the header's result code
    bool resultBody = false;         // Frame with a result code: a body follows all the same
    std::string payload;             // Frame: the answer text (empty: the route's answer)
    std::vector<uint8_t> raw;        // Raw: the body as given

    static Reply frame(std::string text = {}) { Reply r; r.payload = std::move(text); return r; }
    static Reply resultCodeOnly(uint16_t code, bool withBody = false)
    {
        Reply r;
        r.resultCode = code;
        r.resultBody = withBody;
        return r;
    }
    static Reply status(int code) { Reply r; r.kind = Kind::HttpStatus; r.httpStatus = code; return r; }
    static Reply emptyBody() { Reply r; r.kind = Kind::EmptyBody; return r; }
    static Reply rawBytes(std::vector<uint8_t> bytes) { Reply r; r.kind = Kind::Raw; r.raw = std::move(bytes); return r; }
    static Reply stall() { Reply r; r.kind = Kind::Stall; return r; }
    static Reply close() { Reply r; r.kind = Kind::Close; return r; }
};

class GameServerStandIn {
public:
    explicit GameServerStandIn(FrameKeys keys);
    ~GameServerStandIn();
    GameServerStandIn(const GameServerStandIn&) = delete;
    GameServerStandIn& operator=(const GameServerStandIn&) = delete;

    // Bind 127.0.0.1 on `port` (0: an ephemeral one) and start serving; false when that fails.
    bool start(uint16_t port = 0);
    // Stop serving (stalled connections are dropped); called by the destructor too.
    void stop();
    uint16_t port() const { return boundPort; }

    // The answer text of a route when no reply is queued (default "{}").
    void setRouteAnswer(const std::string& path, const std::string& payload);
    // A route whose answer text is computed per request (on the server thread) when no
    // reply is queued; it takes the place of the route's fixed answer.
    using RouteHandler = std::function<std::string(const RecordedRequest& request)>;
    void setRouteHandler(const std::string& path, RouteHandler handler);
    // Queue replies, used in order, one per request, before the route answers.
    void queueReply(const Reply& reply);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    // Wait until `count` requests have been recorded (false after `timeoutMs`).
    bool waitForRequests(size_t count, int timeoutMs) const;

    // [SECTION] The stand-in's own frame codec

    // Open a request frame.
    OpenedFrame openRequest(const std::vector<uint8_t>& frame) const;
    // Build an answer frame: header bytes 12-15 are `headerTail`; a non-zero result code
    // gives a bare 16-byte header unless `withBody`.
    std::vector<uint8_t> makeAnswer(const std::string& payload, uint16_t resultCode,
                                    uint32_t headerTail, bool withBody = false) const;
    // A frame of any header: the body is `plain` (deflated first when asked), padded and
    // encrypted with the header as initialisation vector.
    std::vector<uint8_t> makeFrame(const std::array<uint8_t, 16>& header, const std::string& plain,
                                   bool deflateFirst) const;
    // The AES-256 key both ends derive from the title key and the mask.
    std::array<uint8_t, 32> derivedKey() const;

private:
    void serve();
    void handle(int connection);
    bool readRequest(int connection, RecordedRequest& request);
    bool waitReadable(int fd, int timeoutMs) const;
    void sendAll(int connection, const std::string& head, const std::vector<uint8_t>& body);

    FrameKeys keys;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    uint16_t boundPort = 0;
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::vector<RecordedRequest> log;
    std::deque<Reply> queue;
    std::map<std::string, std::string> routeAnswers;
    std::map<std::string, RouteHandler> routeHandlers;
};

} // namespace standin
