#pragma once

// What every module of the online battle library shares: the common base with its log
// level, the module build banners, the one error reporter and the reference-counted
// start-up of process-wide services.

#include <cstdint>
#include <cstdio>

namespace util {

// [SECTION] Build banners
//
// Each module names itself, its build date and a revision mark in a global string made
// before main runs. Nothing prints them; they identify the modules in memory.

extern const char* const bannerUtilBase;
extern const char* const bannerModuleContext;
extern const char* const bannerImplCurl;
extern const char* const bannerAesCrypt;
extern const char* const bannerZlibCompression;
extern const char* const bannerRand;
extern const char* const bannerString;
extern const char* const bannerHash;

// [SECTION] Common base

// The base of most library classes: the module's banner and the object's log level.
class Base {
public:
    Base() : banner(nullptr) {}
    explicit Base(const char* bannerText) : banner(bannerText) {}
    virtual ~Base() {}

    const char* getBanner() const { return banner; }
    int getLogLevel() const { return logLevel; }
    // Nothing in the library raises the level; a caller who wants the messages sets it.
    void setLogLevel(int level) { logLevel = level; }

protected:
    const char* banner;
    int32_t logLevel = 0;
};

// Report `...` through the error reporter when this object's log level is 1 or more.
#define KESTO_REPORT(functionName, ...)                                    \
    do {                                                                   \
        if (logLevel >= 1)                                                 \
            ::util::logError(functionName, __LINE__, __VA_ARGS__);         \
    } while (0)

// [SECTION] Error reporter

// Receives each finished line when set; otherwise reports go to logStream, or to standard
// error when that is empty too. Nothing in the game sets them.
using LogCallback = void (*)(const char* text);
extern LogCallback logCallback;
extern std::FILE* logStream;

// One report: "function: LineN  " and the formatted message.
void logError(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The formatted text with no prefix.
void logPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A hex dump: the title (a format), then rows of 16 bytes, each row opened by the prefix
// and the running offset.
void logDump(const char* title, const char* prefix, uint32_t offset, const void* bytes,
             uint32_t count);

// [SECTION] Module start-up

// Guards a start-up that must run once per process however many objects need it: the first
// context of a kind runs it, later ones only count, the last one to end undoes it.
class ModuleContext : public Base {
public:
    ModuleContext(uint32_t parts, bool sharedStartUp);
    ~ModuleContext() override {}

    // Start up: 0, -4 when already started, -1 (or a runtime-error exception when
    // `throwOnFailure`) when the start-up failed.
    int init(bool throwOnFailure);
    // End: 0, or -4 when never started.
    int term();

    uint32_t getState() const { return state; }

protected:
    // The process-wide counter of this kind of context.
    virtual uint32_t* refCounter() = 0;
    // Run the start-up; 0 on success.
    virtual int initialize() = 0;
    // Undo it; 0 on success.
    virtual int finalize() = 0;

    bool shared;
    uint32_t partMask;
    uint32_t state = 0;
};

} // namespace util
