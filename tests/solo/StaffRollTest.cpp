// The staff roll headless: its timeline from the layout's animation lengths, the credit
// line forms, and the roll frame by frame as scene 10 and as a child task.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "runtime/Scene.h"
#include "runtime/SceneTable.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/StaffRollLine.h"
#include "solo/StaffRollNameManager.h"
#include "solo/StaffRollTimeline.h"
#include "support/MenuHarness.h"

namespace staff_roll_test {

namespace {

using Adventure::StaffRoll::AdventureStaffRoll;
using Adventure::StaffRoll::staffRollCreate;
using Adventure::StaffRoll::staffRollInstance;

// The lengths of the game's staff-roll layout: title 600, plate in 30, character pictures
// 30 each, fades 30 each.
StaffRollTimeline::Lengths layoutLengths()
{
    StaffRollTimeline::Lengths l;
    l.title = 600;
    l.plateIn = 30;
    l.charaR = 30;
    l.charaL = 30;
    l.fadeIn = 30;
    l.fadeOut = 30;
    return l;
}

TEST(StaffRollTimelineTest, StaffRollSectionTimesFollowTheLengths)
{
    StaffRollTimeline t;
    t.compute(layoutLengths());
    // First section max(30 + 600 - 340, 30 + 600 - 160) = 470; length (13620 - 470) / 13.
    const int32_t first = 470, length = 1011;
    for (int i = 0; i < StaffRollTimeline::kSections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.start[i], first + i * length);
        EXPECT_EQ(t.switchTime[i], first + i * length + 120);
        EXPECT_EQ(t.pictureIn[i], first + i * length + 140);
        EXPECT_EQ(t.end[i], first + (i + 1) * length);
        EXPECT_EQ(t.fadeInTime[i], first + (i + 1) * length - 30);
        EXPECT_EQ(t.secondPicture[i], first + (i + 1) * length - 30 - 30 + 10);
    }
    EXPECT_EQ(t.fadeOutTime, 260);
    EXPECT_EQ(t.plateInTime, 440);
    // The names run until the closing section (background 3) begins.
    EXPECT_EQ(t.namesDuration, first + 12 * length - 440);
    EXPECT_EQ(t.thanksTime, first + 12 * length + 120 + 15);
}

TEST(StaffRollTimelineTest, StaffRollMissingLayersClampAtZero)
{
    StaffRollTimeline t;
    t.compute(StaffRollTimeline::Lengths{});
    EXPECT_EQ(t.fadeOutTime, 0);
    EXPECT_EQ(t.plateInTime, 0);
    EXPECT_EQ(t.start[0], 0);
    EXPECT_EQ(t.end[12], 12 * 1047 + 1047);  // 13620 / 13 = 1047
    EXPECT_GE(t.namesDuration, 1);
    for (int i = 0; i < StaffRollTimeline::kSections; ++i) EXPECT_GE(t.secondPicture[i], 0);
}

TEST(StaffRollLineTest, StaffRollLineForms)
{
    struct Case {
        const char16_t* line;
        uint8_t align;
        bool heading;
        bool empty;
        int32_t picture;
        std::u16string text;
    };
    const Case cases[] = {
        {u"", StaffRollLine::kLeft, false, true, 0, u""},
        {u"@@\tDUMMY", StaffRollLine::kCentre, false, false, 0, u"DUMMY"},
        {u"@@Music", StaffRollLine::kCentre, true, false, 0, u"Music"},
        {u"##\tName", StaffRollLine::kRight, false, false, 0, u"Name"},
        {u"##Head", StaffRollLine::kRight, true, false, 0, u"Head"},
        {u"Left", StaffRollLine::kLeft, true, false, 0, u"Left"},
        {u"\tplain", StaffRollLine::kLeft, false, false, 0, u"plain"},
        {u"@@", StaffRollLine::kCentre, false, false, 0, u""},
        {u"[1", StaffRollLine::kLeft, false, false, 1, u""},
        {u"[logo 2]", StaffRollLine::kLeft, false, false, 2, u""},
        {u"[x", StaffRollLine::kLeft, true, false, 0, u"[x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const StaffRollLine l = StaffRollLine::parse(c.line);
        EXPECT_EQ(l.align, c.align);
        EXPECT_EQ(l.heading, c.heading);
        EXPECT_EQ(l.empty, c.empty);
        EXPECT_EQ(l.picture, c.picture);
        EXPECT_EQ(std::u16string(l.text), c.text);
    }
}

TEST(StaffRollLineTest, StaffRollDummyLineScrollsBottomToTopOverTheDuration)
{
    const char16_t* const lines[] = {u"", u"@@\tDUMMY", u""};
    StaffRollNameManager names(nullptr, lines, 3, nullptr, 1000);
    const float h = names.lineHeight;
    EXPECT_FLOAT_EQ(names.totalHeight, 3 * h + 1080.0f);
    names.running = true;
    float firstY = 0.0f;
    bool seen = false;
    int frames = 0;
    while (!names.finished && frames < 2000) {
        names.scroll();
        ++frames;
        for (const auto& slot : names.slots) {
            if (!slot.active || slot.line != 1) continue;
            if (!seen) firstY = slot.y;
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_LE(firstY, -540.0f + h + 1.0f) << "enters at the bottom";
    EXPECT_NEAR(frames, 1000, 2) << "the last line leaves as the duration ends";
}

class StaffRollSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<MenuHarness>(10, 3);
        sceneHistory.reset(1);
        sceneHistory.push(3);
    }
    std::unique_ptr<MenuHarness> h;
};

TEST_F(StaffRollSceneTest, StaffRollRunsItsTimelineThenReturnsToTheHistory)
{
    TaskBase* roll = sceneTable[10].factory(nullptr);
    ASSERT_EQ(roll, staffRollInstance);
    h->adopt(roll);
    auto* r = staffRollInstance;
    h->frames(1);
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateShow);
    h->frames(1);
    EXPECT_EQ(r->lastMusicFadeIn, AdventureStaffRoll::kMusicFadeInFrames);
    EXPECT_EQ(h->music, std::vector<int32_t>{AdventureStaffRoll::kMusic});
    while (r->frame < StaffRollTimeline::kMusicFadeOut + 1) h->frame();
    EXPECT_EQ(r->lastMusicFadeOut, AdventureStaffRoll::kMusicFadeOutFrames);
    while (r->frame < StaffRollTimeline::kFinalFade + 180) h->frame();
    EXPECT_FLOAT_EQ(fadeLevel, -8.0f + 16.0f / 360.0f) << "half-way through the final fade";
    EXPECT_EQ(r->section, 12);
    // The show ends at 13 620, then 90 frames of waiting.
    h->runUntil([&] { return r->state == AdventureStaffRoll::kStateEndWait; }, 400);
    EXPECT_EQ(r->frame, StaffRollTimeline::kEnd);
    const uint32_t endFrame = h->frameCount();
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 200));
    // 90 frames of waiting, then a frame for the release that ends the roll.
    EXPECT_EQ(h->frameCount() - endFrame, uint32_t(AdventureStaffRoll::kEndWaitFrames) + 1);
    EXPECT_EQ(h->sceneRequests[0].scene, 3) << "back to the top of the history";
    EXPECT_EQ(sceneHistory.top, 0);
    EXPECT_FALSE(r->skipped);
}

TEST_F(StaffRollSceneTest, StaffRollPressSkipsWithAnEightFrameMusicFade)
{
    h->adopt(sceneTable[10].factory(nullptr));
    auto* r = staffRollInstance;
    h->script({{500, 0, 0x8, 0}, {501, 0, 0, 0}});
    h->frames(501);
    EXPECT_TRUE(r->skipped);
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateSkip);
    EXPECT_EQ(r->lastMusicFadeOut, AdventureStaffRoll::kSkipMusicFrames);
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 100));
    EXPECT_EQ(h->sceneRequests[0].scene, 3);
    EXPECT_LE(h->frameCount(), 501u + 16 + 3) << "16 frames to black, then the end";
}

TEST_F(StaffRollSceneTest, StaffRollAsAChildOnlyRemovesItself)
{
    currentSceneId = 16;
    auto* owner = new TaskBase(1, nullptr);
    h->adopt(owner);
    AdventureStaffRoll* r = staffRollCreate(owner, true);
    ASSERT_EQ(r, staffRollInstance);
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateLoad);
    h->script({{10, 0, 0x1, 0}, {11, 0, 0, 0}});
    h->runUntil([] { return staffRollInstance == nullptr; }, 100);
    EXPECT_EQ(staffRollInstance, nullptr);
    EXPECT_TRUE(h->sceneRequests.empty());
    EXPECT_TRUE(TaskBase::isValid(owner));
    EXPECT_EQ(sceneHistory.top, 1) << "the history is left alone";
}

TEST_F(StaffRollSceneTest, StaffRollSecondRollReplacesTheFirst)
{
    currentSceneId = 16;
    auto* owner = new TaskBase(1, nullptr);
    h->adopt(owner);
    AdventureStaffRoll* first = staffRollCreate(owner, true);
    AdventureStaffRoll* second = staffRollCreate(owner, true);
    EXPECT_EQ(staffRollInstance, second) << "the new roll is the global while the old one awaits deletion";
    EXPECT_TRUE(first->flags & TaskBase::kFlagKilled);
    h->frame();  // the killed roll is deleted; the global stays
    EXPECT_EQ(staffRollInstance, second);
}

} // namespace

} // namespace staff_roll_test
