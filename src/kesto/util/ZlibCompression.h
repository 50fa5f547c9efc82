#pragma once

// A resumable deflate/inflate stream over zlib: the input can be fed in chunks over several
// calls with the same buffers; one object runs one stream at a time.
//
// A finished stream's zlib state is kept and reset for the next stream of the same kind:
// setting deflate up costs some 256 KiB that the C library hands back to the kernel when it
// is freed, so a codec that made and ended a stream per frame paid for faulting that memory
// in again on every frame. The state goes when a stream of the other kind starts, on a
// cancel and with the object.

#include "kesto/util/Base.h"

#include <cstdint>

namespace util::compression {

class Zlib : public Base {
public:
    // The zlib stream and whether it runs.
    class Data : public Base {
    public:
        Data();
        ~Data() override;
        struct Stream;
        Stream* stream;
        bool running = false;
        // The kind of zlib state the stream holds between streams: 0 none, 1 deflate,
        // 2 inflate.
        int kept = 0;
    };

    Zlib();
    ~Zlib() override;
    Zlib(const Zlib&) = delete;
    Zlib& operator=(const Zlib&) = delete;

    // Deflate at level 6 (inflate) `inLength` bytes into `out`, feeding at most `chunk`
    // bytes per call. `outLength` is the room on the way in and the produced length once
    // finished. 0 finished; 1 call again with the same buffers; -1 zlib error; -2 bad
    // pointer or zero argument; -3 output too small; -4 a stream of the other kind runs;
    // -5 a running stream was called with other buffers (it is cancelled).
    int compress(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                 uint32_t chunk);
    int uncompress(const uint8_t* in, uint32_t inLength, uint8_t* out, uint32_t* outLength,
                   uint32_t chunk);
    // End a running stream: 0, or -1 when zlib reports an error on ending it.
    int cancel();

    bool isRunning() const;

    // The most bytes a deflated stream of `length` input bytes can take, incompressible
    // input included.
    static uint32_t compressBound(uint32_t length);

private:
    // Make the zlib state of a new stream of this kind: the kept one, reset, or a fresh one.
    // zlib's result code.
    int startStream(bool deflating);
    // End whatever zlib state is kept: zlib's result code (Z_OK when none was kept).
    int endStream();
    int run(bool deflating, const uint8_t* in, uint32_t inLength, uint8_t* out,
            uint32_t* outLength, uint32_t chunk);

    Data* data;
    bool compressing = false;
    const uint8_t* input = nullptr;
    uint8_t* output = nullptr;
};

} // namespace util::compression
