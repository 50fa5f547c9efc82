/*
 * Formats log text and hex dumps, and counts how many contexts share one process-wide start-up.
 * Text goes to logCallback if it is set, otherwise to logStream or stderr, and logDump builds its
 * rows from logPrint calls. ModuleContext pairs its own state with the counter from refCounter:
 * init runs initialize or just counts up, and term counts down or runs finalize.
 */
#include "kesto/util/Base.h"

#include <cstdarg>
#include <stdexcept>

namespace util {

const char* const bannerUtilBase = "Util_Base Build:Nov  9 2018 14:00:16 ($Rev$)\n";
const char* const bannerModuleContext = "ModuleContext Build:Nov  9 2018 14:00:16 ($Rev$)\n";

LogCallback logCallback = nullptr;
std::FILE* logStream = nullptr;

namespace {

constexpr int kLineBytes = 1024;

std::FILE* reportStream() { return logStream ? logStream : stderr; }

} // namespace

void logError(const char* function, int line, const char* format, ...)
{
    char buffer[kLineBytes];
    int prefix = std::snprintf(buffer, sizeof buffer, "%s: Line%d  ", function, line);
    if (prefix < 0)
        return;
    // snprintf returns the length it wanted, not what fitted. A prefix of 1500 characters becomes
    // 1023, leaving vsnprintf one byte for the terminator.
    if (prefix >= kLineBytes)
        prefix = kLineBytes - 1;

    va_list args;
    va_start(args, format);
    if (logCallback) {
        std::vsnprintf(buffer + prefix, sizeof buffer - static_cast<size_t>(prefix), format, args);
        logCallback(buffer);
    } else {
        // The stream gets the message whole; only the prefix passed through the buffer.
        std::FILE* stream = reportStream();
        if (std::fprintf(stream, "%s", buffer) >= 0)
            std::vfprintf(stream, format, args);
    }
    va_end(args);
}

void logPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (logCallback) {
        char buffer[kLineBytes];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        logCallback(buffer);
    } else {
        std::vfprintf(reportStream(), format, args);
    }
    va_end(args);
}

void logDump(const char* title, const char* prefix, uint32_t offset, const void* bytes,
             uint32_t count)
{
    if (!title || !prefix || !bytes)
        return;
    // The title is a format by contract; a plain title prints unchanged.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    logPrint(title);
#pragma GCC diagnostic pop
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Every byte is its own logPrint call, so a callback receives fragments, not rows. Offset
    // 0x100 with count 20 gives rows at 00000100 and 00000110; the second holds 4 bytes and is
    // closed after the loop.
    for (uint32_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            logPrint("%s %08X ", prefix, offset + i);
        logPrint("%02X ", p[i]);
        if (i % 16 == 15)
            logPrint("\n");
    }
    if (count % 16 != 0)
        logPrint("\n");
}

// Shifting a 32-bit value by 32 is undefined, hence the separate case. 3 parts give (1 << 3) - 1 =
// 7, one bit per part.
ModuleContext::ModuleContext(uint32_t parts, bool sharedStartUp)
    : Base(bannerModuleContext), shared(sharedStartUp),
      partMask(parts >= 32 ? 0xFFFFFFFFu : (1u << parts) - 1u)
{
}

int ModuleContext::init(bool throwOnFailure)
{
    if (state != 0)
        return -4;
    uint32_t* counter = refCounter();
    // The start-up has already run, so this context counts itself and takes the full mask without
    // calling initialize.
    if (shared && *counter >= 1) {
        ++*counter;
        state = partMask;
        return 0;
    }
    state = 0;
    if (initialize() == 0) {
        if (shared)
            ++*counter;
        state = partMask;
        return 0;
    }
    // Undo whatever part of the start-up marked itself as done.
    if (state != 0) {
        if (shared && *counter > 1) {
            --*counter;
            state = 0;
        } else if (finalize() == 0 && shared && *counter != 0) {
            --*counter;
        }
    }
    if (throwOnFailure)
        throw std::runtime_error("Error: module init.");
    return -1;
}

// With two shared contexts started the counter is 2: the first term lowers it to 1, and the second
// runs finalize and, if that returns 0, lowers it to 0.
int ModuleContext::term()
{
    if (state == 0)
        return -4;
    uint32_t* counter = refCounter();
    if (shared && *counter > 1) {
        --*counter;
        state = 0;
        return 0;
    }
    if (finalize() == 0 && shared && *counter != 0)
        --*counter;
    // Once ended, the context can be started again.
    state = 0;
    return 0;
}

} // namespace util
