// The frame-time log: what each line says about a frame, frames without a pace wait,
// a buffer that fills, lines that reach the file as a scene changes, and the setting that
// asks for the log.
#include "platform/vyn/VynSettings.h"
#include "runtime/FrameTimeLog.h"
#include "runtime/SceneId.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace frame_time_log_test {

namespace {

struct Line {
    uint64_t frame;
    uint32_t interval, busy;
    int32_t scene;
    uint64_t start;
};

std::vector<Line> readLog(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<Line> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        Line line{};
        fields >> line.frame >> line.interval >> line.busy >> line.scene >> line.start;
        lines.push_back(line);
    }
    return lines;
}

std::filesystem::path logPath(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

TEST(FrameTimeLogRecords, IntervalsAndBusyTimesOfEachFrame)
{
    const std::filesystem::path path = logPath("tumbalo_frame_log_records.txt");
    FrameTimeLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    // Frame starts, pace-wait starts (0: the frame drew nothing and never paced) and the
    // scene of the frame that ends at the next start.
    struct Step {
        uint64_t start, workEnd;
        int32_t scene;
    };
    const Step steps[] = {
        {1'000'000, 1'004'000, SceneId::AutoSaveCheck}, {1'016'667, 1'030'000, SceneId::Match2P},
        {1'033'334, 0, SceneId::Match2P},               {1'060'000, 1'061'000, SceneId::Match2P},
        {1'076'667, 1'090'000, SceneId::Match2P},
    };
    for (const Step& s : steps) {
        log.frameStarted(s.start, s.scene);
        if (s.workEnd) log.workEnded(s.workEnd);
    }
    log.frameStarted(1'093'334, SceneId::Title);
    EXPECT_EQ(log.frameCount(), 5u);
    log.close();

    // Each line: start-to-start, start-to-pace-wait (all of it without a wait), the scene
    // given with the start that closed the frame, and the frame's own start.
    const std::vector<Line> expected = {
        {0, 16'667, 4'000, SceneId::Match2P, 1'000'000},   {1, 16'667, 13'333, SceneId::Match2P, 1'016'667},
        {2, 26'666, 26'666, SceneId::Match2P, 1'033'334}, {3, 16'667, 1'000, SceneId::Match2P, 1'060'000},
        {4, 16'667, 13'333, SceneId::Title, 1'076'667},
    };
    const std::vector<Line> lines = readLog(path);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].frame, expected[i].frame) << i;
        EXPECT_EQ(lines[i].interval, expected[i].interval) << i;
        EXPECT_EQ(lines[i].busy, expected[i].busy) << i;
        EXPECT_EQ(lines[i].scene, expected[i].scene) << i;
        EXPECT_EQ(lines[i].start, expected[i].start) << i;
    }
    std::filesystem::remove(path);
}

// A tool following the log while the game runs learns of each new scene from the file
// itself: the first frame and the first frame of every new scene are written out with all
// before them, while the frames of a steady scene wait in the buffer.
TEST(FrameTimeLogRecords, TheFirstFrameAndEachNewSceneReachTheFileAtOnce)
{
    const std::filesystem::path path = logPath("tumbalo_frame_log_scene_change.txt");
    FrameTimeLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    // Scenes of the frames, in order: the attract scenes, then a long stay in one.
    const int32_t scenes[] = {SceneId::Notice, SceneId::Notice, SceneId::Notice, SceneId::Logo,
                              SceneId::Logo,   SceneId::Title,  SceneId::Title,  SceneId::Title,
                              SceneId::Title,  SceneId::Title,  SceneId::Title};
    // Lines in the file after each frame is recorded.
    const size_t linesAfter[] = {1, 1, 1, 4, 4, 6, 6, 6, 6, 6, 6};
    uint64_t t = 2'000'000;
    log.frameStarted(t, SceneId::Notice);
    for (size_t i = 0; i < std::size(scenes); ++i) {
        t += 16'667;
        log.frameStarted(t, scenes[i]);
        EXPECT_EQ(readLog(path).size(), linesAfter[i]) << "after frame " << i;
    }
    log.close();
    const std::vector<Line> lines = readLog(path);
    ASSERT_EQ(lines.size(), std::size(scenes));
    EXPECT_EQ(lines[3].scene, SceneId::Logo);
    EXPECT_EQ(lines[3].start, 2'000'000u + 3 * 16'667u);
    EXPECT_EQ(lines.back().scene, SceneId::Title);
    std::filesystem::remove(path);
}

TEST(FrameTimeLogRecords, AFullBufferIsWrittenOutAndNothingIsLost)
{
    const std::filesystem::path path = logPath("tumbalo_frame_log_full.txt");
    FrameTimeLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    const size_t frames = FrameTimeLog::kCapacity + 10;
    uint64_t t = 5'000'000;
    log.frameStarted(t, 9);
    for (size_t i = 0; i < frames; ++i) {
        log.workEnded(t + 5'000 + i % 7);
        t += 16'000 + i % 1'000;
        log.frameStarted(t, 9);
    }
    // Only the frames after the last write-out wait in the buffer: the first frame went out
    // alone, the next kCapacity when the buffer was full.
    EXPECT_EQ(log.pendingCount(), 9u);
    log.close();
    const std::vector<Line> lines = readLog(path);
    ASSERT_EQ(lines.size(), frames);
    for (size_t i = 0; i < frames; i += 997) {
        EXPECT_EQ(lines[i].frame, i);
        EXPECT_EQ(lines[i].interval, 16'000u + i % 1'000) << i;
        EXPECT_EQ(lines[i].busy, 5'000u + i % 7) << i;
    }
    EXPECT_EQ(lines.back().frame, frames - 1);
    std::filesystem::remove(path);
}

// A note reaches the file at once, after every record made before it and before any made
// after it, as a comment line that readers of the records pass over.
TEST(FrameTimeLogRecords, ANoteStandsBetweenTheRecordsAroundIt)
{
    const std::filesystem::path path = logPath("tumbalo_frame_log_note.txt");
    FrameTimeLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    uint64_t t = 5'000'000;
    for (int i = 0; i < 4; ++i, t += 16'667) log.frameStarted(t, 7);
    log.note("scene 6 rule 1");
    std::string text;
    {
        std::ifstream early(path);
        text.assign(std::istreambuf_iterator<char>(early), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("# scene 6 rule 1\n"), std::string::npos) << "the note is in the file before the log closes";
    for (int i = 0; i < 3; ++i, t += 16'667) log.frameStarted(t, 6);
    log.close();
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The heading, frames 0-2 (the first frame start records nothing), the note, frames 3-5.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4], "# scene 6 rule 1");
    EXPECT_EQ(lines[3].rfind("2 ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[5].rfind("3 ", 0), 0u) << lines[5];
    EXPECT_EQ(readLog(path).size(), 6u);
    std::filesystem::remove(path);
}

TEST(FrameTimeLogRecords, AFileThatCannotBeMadeLeavesTheLogClosed)
{
    FrameTimeLog log;
    EXPECT_FALSE(log.open("/nonexistent-folder-of-tumbalo/frame_times.txt"));
    EXPECT_FALSE(log.isOpen());
    // Stamps on a closed log do nothing.
    log.frameStarted(1, 9);
    log.frameStarted(2, 9);
    EXPECT_EQ(log.frameCount(), 0u);
}

TEST(FrameTimeLogRecords, TheSettingAsksForTheLog)
{
    struct Case {
        const char* text;
        bool on;
        size_t problems;
    };
    const Case cases[] = {
        {"", false, 0},          {"frame_log = 1\n", true, 0}, {"frame_log = on\n", true, 0},
        {"frame_log = 0\n", false, 0}, {"frame_log = fast\n", false, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const Vyn::Settings s = Vyn::parseSettings(c.text, problems);
        EXPECT_EQ(s.frameLog, c.on) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text;
    }
    const std::string defaults = Vyn::defaultSettingsText();
    EXPECT_NE(defaults.find("frame_log = 0\n"), std::string::npos);
}

} // namespace

} // namespace frame_time_log_test
