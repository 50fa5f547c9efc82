/*
 * Checks the error reporter and the counted start-up and end of modules. The Reporter tests send
 * output to a callback that appends to gLines or to a memory stream, then compare the text that
 * arrived, prefix included. The ModuleContext tests use CountingContext, whose counter and call
 * tallies are static and so shared by its objects; a test that relies on them resets them first.
 * init and term move the counter, and the tallies tell whether the real start-up or end ran.
 */
#include "kesto/util/Base.h"
#include "kesto/util/Thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kesto_base_test {

namespace {

// The callback receives nothing but the text, so the lines it gathers have to live outside the
// fixture.
std::vector<std::string> gLines;
void collectLine(const char* text) { gLines.emplace_back(text); }

// Routes the reporter into gLines (callback) or a memory stream for one test.
class Reporter : public ::testing::Test {
protected:
    void SetUp() override { gLines.clear(); }
    void TearDown() override
    {
        // Both sinks are global and outlive the fixture. They are detached before the stream is
        // closed, or a later message would be written to a closed stream.
        util::logCallback = nullptr;
        util::logStream = nullptr;
        if (stream)
            std::fclose(stream);
        // The buffer of open_memstream belongs to the caller and may be freed only after fclose.
        // In a test without useStream this is free(nullptr), which does nothing.
        std::free(streamText);
    }
    void useStream() { stream = open_memstream(&streamText, &streamSize); util::logStream = stream; }
    // The text pointer and size are up to date only after a flush or close, so the flush has to
    // come first.
    std::string streamContents() { std::fflush(stream); return std::string(streamText, streamSize); }

    std::FILE* stream = nullptr;
    char* streamText = nullptr;
    size_t streamSize = 0;
};

TEST_F(Reporter, ErrorPrefixNamesFunctionAndLine)
{
    util::logCallback = collectLine;
    util::logError("ux::kesto::Request::sendData", 42, "ERROR: make request data\n");
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "ux::kesto::Request::sendData: Line42  ERROR: make request data\n");
}

TEST_F(Reporter, LongMessageIsCutOnlyThroughTheCallback)
{
    const std::string message(1100, 'x');
    util::logCallback = collectLine;
    util::logError("f", 1, "%s", message.c_str());
    ASSERT_EQ(gLines.size(), 1u);
    // The prefix takes 10 characters, so 1013 of the 1100 x's fit into the 1023 that the callback
    // gets.
    EXPECT_EQ(gLines[0].size(), 1023u);
    EXPECT_EQ(gLines[0].substr(0, 9), "f: Line1 ");

    util::logCallback = nullptr;
    useStream();
    util::logError("f", 1, "%s", message.c_str());
    // Here all 1110 characters arrive, prefix and message.
    EXPECT_EQ(streamContents(), "f: Line1  " + message);
}

TEST_F(Reporter, PrintHasNoPrefix)
{
    util::logCallback = collectLine;
    util::logPrint("value %d\n", 7);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0], "value 7\n");
}

TEST_F(Reporter, DumpRowsOfSixteenWithPrefixAndOffset)
{
    struct Case {
        uint32_t count;
        uint32_t offset;
        const char* expected;
    };
    // A row's address is the offset plus the index of its first byte: with offset 0x100, byte 16
    // opens the row 00000110. A short last row is not filled up, and a count of 0 still writes the
    // title.
    const Case cases[] = {
        {32, 0,
         "titleKey\n"
         "# 00000000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
         "# 00000010 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \n"},
        {17, 0x100,
         "titleKey\n"
         "# 00000100 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
         "# 00000110 10 \n"},
        {0, 0, "titleKey\n"},
    };
    uint8_t bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    util::logCallback = collectLine;
    for (const Case& c : cases) {
        gLines.clear();
        util::logDump("titleKey\n", "#", c.offset, bytes, c.count);
        // The pieces are joined first, so the check does not depend on how a dump is split into
        // callback calls.
        std::string all;
        for (const std::string& piece : gLines)
            all += piece;
        EXPECT_EQ(all, c.expected) << c.count;
    }
}

TEST_F(Reporter, DumpWithMissingPartsWritesNothing)
{
    util::logCallback = collectLine;
    const uint8_t bytes[4] = {};
    util::logDump(nullptr, "#", 0, bytes, 4);
    util::logDump("t\n", nullptr, 0, bytes, 4);
    // Title and prefix are valid here, yet not even the title may appear; null data differs from a
    // count of 0 in this.
    util::logDump("t\n", "#", 0, nullptr, 4);
    EXPECT_TRUE(gLines.empty());
}

// A kind of context with its own counter that records its start-ups and ends.
struct CountingContext : util::ModuleContext {
    static uint32_t counter;
    static int initializeCalls;
    static int finalizeCalls;
    static bool failNext;
    explicit CountingContext(bool sharedStartUp = true) : ModuleContext(1, sharedStartUp) {}
    uint32_t* refCounter() override { return &counter; }
    int initialize() override
    {
        ++initializeCalls;
        // The failure is used up by one call, so the next init succeeds without further help from
        // the test.
        if (failNext) {
            failNext = false;
            return -1;
        }
        return 0;
    }
    int finalize() override { ++finalizeCalls; return 0; }
    static void reset() { counter = 0; initializeCalls = 0; finalizeCalls = 0; failNext = false; }
};
uint32_t CountingContext::counter = 0;
int CountingContext::initializeCalls = 0;
int CountingContext::finalizeCalls = 0;
bool CountingContext::failNext = false;

TEST(ModuleContext, FirstStartsLastEnds)
{
    CountingContext::reset();
    CountingContext first, second;
    EXPECT_EQ(first.init(false), 0);
    EXPECT_EQ(CountingContext::counter, 1u);
    EXPECT_EQ(first.getState(), 1u);
    EXPECT_EQ(second.init(false), 0);
    EXPECT_EQ(CountingContext::counter, 2u);
    EXPECT_EQ(CountingContext::initializeCalls, 1);

    // The context that ran the start-up leaves first. The end is tied to the count reaching 0, not
    // to the object that started.
    EXPECT_EQ(first.term(), 0);
    EXPECT_EQ(CountingContext::counter, 1u);
    EXPECT_EQ(CountingContext::finalizeCalls, 0);
    EXPECT_EQ(second.term(), 0);
    EXPECT_EQ(CountingContext::counter, 0u);
    EXPECT_EQ(CountingContext::finalizeCalls, 1);
}

TEST(ModuleContext, DoubleInitAndTermOfFreshContextGiveMinusFour)
{
    CountingContext::reset();
    CountingContext context;
    EXPECT_EQ(context.term(), -4);
    EXPECT_EQ(context.init(false), 0);
    EXPECT_EQ(context.init(false), -4);
    // A refused init must not count. At 2, the single successful term below would leave 1 and
    // finalize would not run.
    EXPECT_EQ(CountingContext::counter, 1u);
    EXPECT_EQ(context.term(), 0);
    EXPECT_EQ(context.term(), -4);
    EXPECT_EQ(CountingContext::finalizeCalls, 1);
}

TEST(ModuleContext, FailedStartUpThrowsOrReturnsAsAsked)
{
    CountingContext::reset();
    CountingContext context;
    CountingContext::failNext = true;
    EXPECT_EQ(context.init(false), -1);
    // A failed start-up leaves state and count at 0, so the same object can try again.
    EXPECT_EQ(context.getState(), 0u);
    EXPECT_EQ(CountingContext::counter, 0u);

    CountingContext::failNext = true;
    try {
        context.init(true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error: module init.");
    }
    // The throw used up failNext, so this call succeeds. The count of 1 shows that neither failure
    // left anything behind.
    EXPECT_EQ(context.init(true), 0);
    EXPECT_EQ(CountingContext::counter, 1u);
    EXPECT_EQ(context.term(), 0);
}

TEST(Banners, NameTheirModules)
{
    // Each names its module, the build it records and its revision keyword, as the modules
    // always have; nothing prints them.
    const struct {
        const char* banner;
        const char* text;
    } banners[] = {
        {util::bannerUtilBase, "Util_Base Build:Nov  9 2018 14:00:16 ($Rev$)\n"},
        {util::bannerImplCurl, "ImplCurl Build:Nov  9 2018 13:56:59($Rev$)\n"},
        {util::bannerAesCrypt, "Util_AesCrypt Build:Nov  9 2018 13:56:55 ($Rev: 87 $)\n"},
        {util::bannerZlibCompression, "Util_ZlibCompression Build:Nov  9 2018 13:58:06 ($Rev$)\n"},
        {util::bannerModuleContext, "ModuleContext Build:Nov  9 2018 14:00:16 ($Rev$)\n"},
        {util::bannerRand, "Util_Rand Build:Nov  9 2018 14:00:17 ($Rev$)\n"},
        {util::bannerThread, "Util_Thread Build:Nov  9 2018 13:58:07 ($Rev$)\n"},
        {util::bannerString, "Util_String Build:Nov  9 2018 13:58:07 ($Rev$)\n"},
        {util::bannerHash, "Util_Hash Build:Nov  9 2018 13:58:07 ($Rev: 97 $)\n"},
    };
    for (const auto& entry : banners)
        EXPECT_STREQ(entry.banner, entry.text);
    CountingContext context;
    // CountingContext overrides neither getter, so both values come from the base class.
    EXPECT_EQ(context.getBanner(), util::bannerModuleContext);
    EXPECT_EQ(context.getLogLevel(), 0);
}

} // namespace

} // namespace kesto_base_test
