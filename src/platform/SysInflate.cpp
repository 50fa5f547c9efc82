#include "platform/SysInflate.h"

#include <zlib.h>

#include <climits>

bool sysInflate(const void* packed, size_t packedSize, void* out, size_t outSize)
{
    if (!packed || packedSize == 0 || packedSize > UINT_MAX || outSize > UINT_MAX) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(packed));
    z.avail_in = static_cast<uInt>(packedSize);
    // One spare byte of room tells a stream that is longer than stated from an exact one.
    unsigned char spare = 0;
    z.next_out = static_cast<Bytef*>(outSize ? out : &spare);
    z.avail_out = static_cast<uInt>(outSize);
    int rc = inflate(&z, Z_FINISH);
    if (rc == Z_BUF_ERROR && z.avail_out == 0 && outSize > 0) {
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
    }
    bool ok = rc == Z_STREAM_END && z.total_out == outSize;
    inflateEnd(&z);
    return ok;
}
