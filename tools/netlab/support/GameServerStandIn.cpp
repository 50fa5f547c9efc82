/*
 * Serves HTTP on loopback from a single thread: serve() accepts a connection, handle() reads the
 * request, opens its frame, logs it and sends back the next queued reply or the route's own
 * answer. Framed answers go the other way through makeAnswer() and makeFrame(), under the same
 * derived key. The mutex guards the log, the reply queue and the route tables, which tests use
 * while the server runs; the keys are fixed at construction and read without it. A pipe written by
 * stop() ends whatever wait the server thread is in.
 */
#include "GameServerStandIn.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace standin {

namespace {

// Limits both the body a client may announce and the text a frame may inflate to, since a few
// deflated bytes can unfold into a very large text.
constexpr size_t kMaxRequestBytes = 16u * 1024u * 1024u;

// Header numbers are big-endian whatever the host's byte order: the bytes 00 00 01 02 read as 258.
uint32_t readBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void writeBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// AES-256-CBC with the cipher's own PKCS#7 padding (which also checks every pad byte).
bool aesCbc(bool encrypting, const std::array<uint8_t, 32>& key, const uint8_t iv[16],
            const uint8_t* in, size_t length, std::vector<uint8_t>& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    // PKCS#7 adds 1 to 16 bytes, so 16 bytes of input become 32 when encrypting, and OpenSSL may
    // want a block more than the input when decrypting. The spare 32 bytes cover both.
    out.assign(length + 32, 0);
    int first = 0, last = 0;
    // The update writes whole blocks and the final step puts the last one behind them, hence the
    // offset by first. When decrypting, the final step fails on bad padding, which is how a wrong
    // key usually shows.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypting ? 1 : 0) == 1
              && EVP_CipherUpdate(ctx, out.data(), &first, in, static_cast<int>(length)) == 1
              && EVP_CipherFinal_ex(ctx, out.data() + first, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // A failed run hands back an empty vector, so a caller never sees half a result.
    out.resize(ok ? size_t(first + last) : 0);
    return ok;
}

// Unpacks one zlib stream in pieces of 4096 bytes. Only reaching the stream's end counts as
// success: with truncated or empty input inflate() runs out of progress, returns an error and the
// result is false.
bool inflateAll(const std::vector<uint8_t>& in, std::string& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    out.clear();
    int ret = Z_OK;
    char chunk[4096];
    while (ret == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        ret = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        // Passing the limit is turned into a data error, which ends the loop and makes the result
        // false.
        if (out.size() > kMaxRequestBytes)
            ret = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END;
}

std::string lower(std::string text)
{
    // tolower() is undefined for negative values, so the characters pass through unsigned char
    // first.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A code without a phrase here still makes a complete status line, so a test can script whichever
// it likes: 418 goes out as "418 Status".
const char* reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

GameServerStandIn::GameServerStandIn(FrameKeys frameKeys) : keys(std::move(frameKeys)) {}

GameServerStandIn::~GameServerStandIn() { stop(); }

// Each byte is title key XOR mask table XOR constant: 0x12, 0x34 and 0xff give 0x12 ^ 0xcb = 0xd9.
// A longer title key is cut at 32 bytes, and a shorter one leaves the remaining bytes at zero.
std::array<uint8_t, 32> GameServerStandIn::derivedKey() const
{
    std::array<uint8_t, 32> key{};
    for (size_t i = 0; i < 32 && i < keys.titleKey.size(); ++i)
        key[i] = uint8_t(keys.titleKey[i] ^ (keys.maskTable[i] ^ keys.maskConstant));
    return key;
}

bool GameServerStandIn::start(uint16_t port)
{
    // The pipe has to exist before the thread does, because the thread's waits poll its read end.
    // When a later step fails, the descriptors opened so far stay in the members for stop() to
    // close.
    if (pipe2(wakePipe, O_CLOEXEC) != 0)
        return false;
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        return false;
    const int on = 1;
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listenFd, 16) != 0)
        return false;
    // With port 0 the kernel picks the port, so the real one is read back before the thread starts
    // and callers ask for it.
    socklen_t length = sizeof address;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    thread = std::thread([this] { serve(); });
    return true;
}

void GameServerStandIn::stop()
{
    // The thread is joined before the descriptors are closed, since it polls them until it
    // returns. A second call, or one without a successful start, finds nothing to join and skips
    // descriptors that are -1.
    if (thread.joinable()) {
        // The byte is never read out of the pipe, so it stays readable and ends later waits as
        // well as the current one.
        const char wake = 1;
        (void)!write(wakePipe[1], &wake, 1);
        thread.join();
    }
    for (int* fd : {&listenFd, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void GameServerStandIn::setRouteAnswer(const std::string& path, const std::string& payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    routeAnswers[path] = payload;
}

void GameServerStandIn::setRouteHandler(const std::string& path, RouteHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    routeHandlers[path] = std::move(handler);
}

void GameServerStandIn::queueReply(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(reply);
}

std::vector<RecordedRequest> GameServerStandIn::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

size_t GameServerStandIn::requestCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log.size();
}

// Counts from construction, as the log is never cleared: with two requests logged, waiting for 2
// returns at once. Testing the size as a predicate also covers spurious wakeups and requests
// logged before the wait began.
bool GameServerStandIn::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return recorded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log.size() >= count; });
}

// Waits for `fd` to be readable; false when the stand-in is stopping or time ran out.
bool GameServerStandIn::waitReadable(int fd, int timeoutMs) const
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    // A timeout of -1 waits without limit. A stop wins over data that arrived at the same moment.
    const int ready = poll(fds, 2, timeoutMs);
    if (ready <= 0 || (fds[1].revents & POLLIN))
        return false;
    // A hang-up or error counts as readable, so that the recv() that follows reports it and the
    // connection ends.
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void GameServerStandIn::serve()
{
    // One connection is finished before the next is accepted, so the log and the reply queue
    // follow the order of acceptance, and a stalled connection holds up those behind it.
    for (;;) {
        if (!waitReadable(listenFd, -1))
            return;
        const int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        handle(connection);
        ::close(connection);
    }
}

// A false result makes handle() drop the connection: such a request is neither logged nor
// answered, and uses up no queued reply.
bool GameServerStandIn::readRequest(int connection, RecordedRequest& request)
{
    std::string head;
    std::vector<uint8_t> body;
    char buffer[8192];
    size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
        // The five seconds start afresh with each wait, so they limit a client's silence and not
        // the length of the whole request.
        if (!waitReadable(connection, 5000))
            return false;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        head.append(buffer, size_t(got));
        headEnd = head.find("\r\n\r\n");
        if (head.size() > 65536 && headEnd == std::string::npos)
            return false;
    }
    // recv() does not stop at the blank line, so the bytes after it are already the start of the
    // body. The 4 skips the separator itself.
    body.assign(head.begin() + long(headEnd + 4), head.end());
    head.resize(headEnd);

    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstBlank = requestLine.find(' ');
    const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return false;
    request.method = requestLine.substr(0, firstBlank);
    request.path = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // lineEnd stands on the CRLF before the next header and becomes npos after the last one. Lines
    // without a colon are passed over, and a repeated name keeps its last value.
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ')
            ++valueStart;
        request.headers[lower(line.substr(0, colon))] = line.substr(valueStart);
    }

    // A missing length, or one that does not start with a number, leaves 0 and so an empty body.
    size_t contentLength = 0;
    if (auto found = request.headers.find("content-length"); found != request.headers.end())
        contentLength = std::strtoul(found->second.c_str(), nullptr, 10);
    if (contentLength > kMaxRequestBytes)
        return false;
    // A client that sends this header may hold its body back until the interim answer comes, so
    // that has to go out before the body is awaited.
    if (auto found = request.headers.find("expect"); found != request.headers.end()
        && lower(found->second) == "100-continue") {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        send(connection, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
    }
    while (body.size() < contentLength) {
        if (!waitReadable(connection, 5000))
            return false;
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        body.insert(body.end(), buffer, buffer + got);
    }
    // Cuts off anything received beyond the announced length, which would otherwise spoil the
    // frame's length check.
    body.resize(contentLength);
    request.body = std::move(body);
    return true;
}

void GameServerStandIn::sendAll(int connection, const std::string& head, const std::vector<uint8_t>& body)
{
    // send() may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // makes a client that has left an error return, where SIGPIPE would by default end the whole
    // process.
    std::vector<uint8_t> whole(head.begin(), head.end());
    whole.insert(whole.end(), body.begin(), body.end());
    size_t sent = 0;
    while (sent < whole.size()) {
        const ssize_t n = send(connection, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void GameServerStandIn::handle(int connection)
{
    RecordedRequest request;
    if (!readRequest(connection, request))
        return;
    // A frame that does not open is no reason to refuse the request: it is logged with its error
    // and answered like the others.
    request.frame = openRequest(request.body);

    Reply reply;
    bool queued = false;
    std::string routeAnswer = "{}";
    RouteHandler handler;
    {
        // Taking the reply and logging the request under one lock means that a test which sees the
        // request counted knows its queued reply is gone from the queue.
        std::lock_guard<std::mutex> lock(mutex);
        if (!queue.empty()) {
            reply = queue.front();
            queue.pop_front();
            queued = true;
        }
        if (auto found = routeAnswers.find(request.path); found != routeAnswers.end())
            routeAnswer = found->second;
        if (auto found = routeHandlers.find(request.path); found != routeHandlers.end())
            handler = found->second;
        log.push_back(request);
    }
    // Waiters wake before the answer is sent, so a recorded request may still be waiting for its
    // answer.
    recorded.notify_all();
    // The handler runs outside the lock: it may keep state of its own behind its own lock.
    if (!queued && handler)
        routeAnswer = handler(request);

    std::vector<uint8_t> body;
    int status = 200;
    // With nothing queued, reply is still the default: a Frame with an empty payload, which
    // selects the route's answer. A queued Frame with an empty payload gets the route's fixed
    // text, as the handler was not run.
    switch (reply.kind) {
    case Reply::Kind::Frame: {
        // The header is also the initialisation vector, so a random last word makes two answers
        // with the same text differ in their cipher text too.
        uint32_t tail = 0;
        RAND_bytes(reinterpret_cast<uint8_t*>(&tail), sizeof tail);
        body = makeAnswer(reply.payload.empty() ? routeAnswer : reply.payload, reply.resultCode, tail,
                          reply.resultBody);
        break;
    }
    case Reply::Kind::HttpStatus:
        status = reply.httpStatus;
        break;
    case Reply::Kind::EmptyBody:
        break;
    case Reply::Kind::Raw:
        body = reply.raw;
        break;
    case Reply::Kind::Stall:
        // Say nothing until the client gives up (or the stand-in stops).
        while (waitReadable(connection, -1)) {
            // Whatever the client still sends is read and dropped; left unread, it would make each
            // wait return at once.
            char sink[256];
            if (recv(connection, sink, sizeof sink, 0) <= 0)
                break;
        }
        return;
    case Reply::Kind::Close:
        return;
    }
    // The length is sent even when it is 0, and the close header matches serve(), which closes
    // after one request.
    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status)
                             + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                             + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(connection, head, body);
}

OpenedFrame GameServerStandIn::openRequest(const std::vector<uint8_t>& frame) const
{
    OpenedFrame opened;
    // A 16-byte header and at least one cipher block, with CBC data in whole blocks: 48 bytes
    // pass, 40 do not.
    if (frame.size() < 32 || (frame.size() - 16) % 16 != 0) {
        opened.error = "frame length";
        return opened;
    }
    if (frame[0] != 0x01 || frame[1] != 0x01) {
        opened.error = "frame mark";
        return opened;
    }
    // The header is in the clear, so these fields are filled in before decryption and remain
    // readable in a frame that fails later.
    opened.majorVersion = frame[2];
    opened.minorVersion = frame[3];
    opened.gameId.assign(reinterpret_cast<const char*>(frame.data() + 4), 4);
    opened.payloadCrc = readBig32(frame.data() + 8);
    opened.randomBytes = readBig32(frame.data() + 12);
    std::vector<uint8_t> packed;
    // The header's 16 bytes are the initialisation vector, so a header changed on the way also
    // changes the first decrypted block.
    if (!aesCbc(false, derivedKey(), frame.data(), frame.data() + 16, frame.size() - 16, packed)) {
        opened.error = "decrypt";
        return opened;
    }
    if (!inflateAll(packed, opened.payload)) {
        opened.error = "inflate";
        return opened;
    }
    // The CRC covers the inflated text, not the packed bytes, so it can only be checked last.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(opened.payload.data()), static_cast<uInt>(opened.payload.size())));
    if (crc != opened.payloadCrc) {
        opened.error = "crc";
        return opened;
    }
    opened.ok = true;
    return opened;
}

std::vector<uint8_t> GameServerStandIn::makeAnswer(const std::string& payload, uint16_t resultCode,
                                                   uint32_t headerTail, bool withBody) const
{
    // An answer's header differs from a request's: bytes 2-3 hold the result code, 4-7 the CRC and
    // 8-11 the length of the plain text, where a request has its CRC at 8-11.
    std::vector<uint8_t> frame(16, 0);
    frame[0] = 0x01;
    frame[1] = 0x01;
    frame[2] = uint8_t(resultCode >> 8);
    frame[3] = uint8_t(resultCode);
    const auto* bytes = reinterpret_cast<const Bytef*>(payload.data());
    writeBig32(&frame[4], static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(payload.size()))));
    writeBig32(&frame[8], static_cast<uint32_t>(payload.size()));
    writeBig32(&frame[12], headerTail);
    // The bare header still carries the CRC and length of the text that is left out.
    if (resultCode != 0 && !withBody)
        return frame;
    std::array<uint8_t, 16> header;
    std::copy(frame.begin(), frame.end(), header.begin());
    return makeFrame(header, payload, true);
}

// An empty vector means failure. It cannot be taken for a frame, since even empty text is padded
// to one block and gives 32 bytes.
std::vector<uint8_t> GameServerStandIn::makeFrame(const std::array<uint8_t, 16>& header,
                                                  const std::string& plain, bool deflateFirst) const
{
    std::vector<uint8_t> body(plain.begin(), plain.end());
    if (deflateFirst) {
        // compressBound() is the worst case, so the buffer cannot run short. packedLength goes in
        // as the room available and comes back as the bytes used.
        std::vector<uint8_t> packed(compressBound(plain.size()));
        uLongf packedLength = packed.size();
        if (compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(plain.data()),
                      plain.size(), 6) != Z_OK)
            return {};
        packed.resize(packedLength);
        body = std::move(packed);
    }
    std::vector<uint8_t> cipher;
    if (!aesCbc(true, derivedKey(), header.data(), body.data(), body.size(), cipher))
        return {};
    std::vector<uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), cipher.begin(), cipher.end());
    return frame;
}

} // namespace standin
