/*
 * Compresses and uncompresses zlib streams in steps, so that a caller can spread a large buffer
 * over several calls. Both directions go through run, which opens a stream on the first call,
 * feeds it one chunk per call and returns 1 until the last chunk finishes it. The zlib state is
 * reset and kept after a finished stream, for the next one in the same direction; a failure or
 * cancel ends it.
 */
#include "kesto/util/ZlibCompression.h"

#include <zlib.h>

#include <cstring>

namespace util {
const char* const bannerZlibCompression = "Util_ZlibCompression Build:Nov  9 2018 13:58:06 ($Rev$)\n";
}

namespace util::compression {

struct Zlib::Data::Stream {
    z_stream z;
};

Zlib::Data::Data() : stream(new Stream)
{
    // Null allocator fields make zlib use its default allocation functions.
    std::memset(&stream->z, 0, sizeof stream->z);
}

Zlib::Data::~Data() { delete stream; }

Zlib::Zlib() : Base(bannerZlibCompression), data(new Data) {}

Zlib::~Zlib()
{
    // Must come before the delete, since the zlib state is reached through data.
    endStream();
    delete data;
}

int Zlib::startStream(bool deflating)
{
    z_stream& z = data->stream->z;
    const int kind = deflating ? 1 : 2;
    // A kept state was reset when its stream finished; any other ending ends the state.
    if (data->kept == kind)
        return Z_OK;
    endStream();
    std::memset(&z, 0, sizeof z);
    // The init macros pass the version of the zlib the program was built with.
    const int ret = deflating ? deflateInit(&z, 6) : inflateInit(&z);
    if (ret == Z_OK)
        data->kept = kind;
    return ret;
}

int Zlib::endStream()
{
    z_stream& z = data->stream->z;
    const int kind = data->kept;
    // Cleared before the end call, so the state is not ended twice even if zlib reports an error.
    // Kind 1 is deflate, 2 inflate, 0 none.
    data->kept = 0;
    if (kind == 1)
        return deflateEnd(&z);
    if (kind == 2)
        return inflateEnd(&z);
    return Z_OK;
}

bool Zlib::isRunning() const { return data->running; }

uint32_t Zlib::compressBound(uint32_t length)
{
    const uLong bound = ::compressBound(length);
    // uLong can be wider than 32 bits, so a bound that does not fit is capped rather than wrapped.
    return bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bound);
}

int Zlib::compress(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                   uint32_t chunk)
{
    return run(true, in, inLength, out, outLength, chunk);
}

int Zlib::uncompress(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                     uint32_t chunk)
{
    return run(false, in, inLength, out, outLength, chunk);
}

// Repeat the call with the same buffers and inLength while it returns 1. For 100 bytes and chunk
// 40, two calls feed 40 each and return 1; the third finds 20 remaining and finishes with 0.
int Zlib::run(bool deflating, const uint8_t* in, uint32_t inLength, uint8_t* out,
              uint32_t* outLength, uint32_t chunk)
{
    const char* const name = deflating ? "util::compression::Zlib::compress"
                                       : "util::compression::Zlib::uncompress";
    const char* const failText = deflating ? "Error: compress. ret = %d, %s\n"
                                           : "Error: uncompress. ret = %d, %s\n";
    if (!in || !out || !outLength) {
        KESTO_REPORT(name, "Error: invalid pointer.\n");
        return -2;
    }
    if (chunk == 0 || inLength == 0 || *outLength == 0) {
        KESTO_REPORT(name, "Error: invalid argument.\n");
        return -2;
    }
    z_stream& z = data->stream->z;
    if (data->running) {
        // A call in the other direction is refused and leaves the running stream intact, whereas
        // changed buffers cancel it.
        if (compressing != deflating)
            return -4;
        if (input != in || output != out) {
            cancel();
            return -5;
        }
    } else {
        const int ret = startStream(deflating);
        if (ret != Z_OK) {
            KESTO_REPORT(name, deflating ? "Error: compress init. ret = %d, %s\n"
                                         : "Error: uncompress init. ret = %d, %s\n",
                         ret, z.msg ? z.msg : "");
            return -1;
        }
        data->running = true;
        compressing = deflating;
        input = in;
        output = out;
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = 0;
        z.next_out = out;
        // The output capacity is taken only here, at the start; on success *outLength receives the
        // size produced.
        z.avail_out = *outLength;
    }

    // total_in counts only what zlib consumed, and next_in advances with it, so input left over
    // from a chunk is offered again. A smaller inLength than before could make this subtraction
    // wrap.
    const uint32_t remaining = inLength - static_cast<uint32_t>(z.total_in);
    if (chunk < remaining) {
        z.avail_in = chunk;
        const int ret = deflating ? deflate(&z, Z_NO_FLUSH) : inflate(&z, Z_NO_FLUSH);
        // Z_OK is the only result that continues; anything else, Z_STREAM_END included, cancels
        // the stream.
        if (ret == Z_OK)
            return 1;
        KESTO_REPORT(name, failText, ret, z.msg ? z.msg : "");
        cancel();
        return -1;
    }

    z.avail_in = remaining;
    const int ret = deflating ? deflate(&z, Z_FINISH) : inflate(&z, Z_FINISH);
    if (ret == Z_STREAM_END) {
        *outLength = static_cast<uint32_t>(z.total_out);
        data->running = false;
        // Kept for the next stream of this kind (see the header).
        if (deflating)
            deflateReset(&z);
        else
            inflateReset(&z);
        return 0;
    }
    // With Z_FINISH, deflate answers Z_OK when the output is full. inflate answers Z_BUF_ERROR for
    // a full output and also for input that stops too early, so -3 covers both.
    if ((deflating && ret == Z_OK) || (!deflating && ret == Z_BUF_ERROR)) {
        KESTO_REPORT(name, "Error: Invalid size.\n");
        cancel();
        return -3;
    }
    KESTO_REPORT(name, failText, ret, z.msg ? z.msg : "");
    cancel();
    return -1;
}

int Zlib::cancel()
{
    if (!data->running)
        return 0;
    data->running = false;
    z_stream& z = data->stream->z;
    // deflateEnd returns Z_DATA_ERROR for a stream dropped midway. Resetting first lets endStream
    // succeed, so cancelling unfinished work is not reported as an error.
    if (compressing)
        deflateReset(&z);
    else
        inflateReset(&z);
    const int ret = endStream();
    if (ret != Z_OK) {
        KESTO_REPORT("util::compression::Zlib::cancel", "Error: cancel. ret = %d\n", ret);
        return -1;
    }
    return 0;
}

} // namespace util::compression
