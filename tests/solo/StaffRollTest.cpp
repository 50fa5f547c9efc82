// The staff roll headless: its timeline from the layout's animation lengths, the credit
// line forms, and the roll frame by frame as scene 10 and as a child task.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "presentation/Bg2P.h"
#include "presentation/PointGetTypeNormal.h"
#include "runtime/Scene.h"
#include "runtime/shell/SceneTable.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/AdventureStaffRollResourceLoader.h"
#include "solo/StaffRollLine.h"
#include "solo/StaffRollNameManager.h"
#include "solo/StaffRollTimeline.h"
#include "support/MenuHarness.h"
#include "support/StaffRollReads.h"

namespace staff_roll_test {

namespace {

using Adventure::StaffRoll::AdventureStaffRoll;
using Adventure::StaffRoll::AdventureStaffRollResourceLoader;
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

// The fixed lengths give whole frame numbers that can be checked by hand. The 13150 frames after
// the first section do not divide evenly by 13: 1011 each leaves 7 over, so the last section ends
// at 470 + 13 * 1011 = 13613, a little before 13620.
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
        // The second picture starts early enough for both 30-frame picture slides, less an overlap
        // of 10 frames. In section 0, which ends at 1481, that is frame 1431, 20 frames before the
        // fade-in at 1451.
        EXPECT_EQ(t.secondPicture[i], first + (i + 1) * length - 30 - 30 + 10);
    }
    // Both times count back from the title's length: 600 - 340 = 260 and 600 - 160 = 440. The
    // later one plus the 30 frames of the plate gives the 470 at which section 0 starts.
    EXPECT_EQ(t.fadeOutTime, 260);
    EXPECT_EQ(t.plateInTime, 440);
    // The names run until the closing section (background 3) begins.
    EXPECT_EQ(t.namesDuration, first + 12 * length - 440);
    EXPECT_EQ(t.thanksTime, first + 12 * length + 120 + 15);
}

// With every length zero the subtractions from the title would go below zero (0 - 340, 0 - 160).
// The times must stop at 0 instead, so that a layout without these layers still gives a timeline
// that can be played.
TEST(StaffRollTimelineTest, StaffRollMissingLayersClampAtZero)
{
    StaffRollTimeline t;
    t.compute(StaffRollTimeline::Lengths{});
    EXPECT_EQ(t.fadeOutTime, 0);
    EXPECT_EQ(t.plateInTime, 0);
    EXPECT_EQ(t.start[0], 0);
    EXPECT_EQ(t.end[12], 12 * 1047 + 1047);  // 13620 / 13 = 1047
    // The duration must stay at 1 or more even for an empty layout, as the names are spread over
    // it.
    EXPECT_GE(t.namesDuration, 1);
    for (int i = 0; i < StaffRollTimeline::kSections; ++i) EXPECT_GE(t.secondPicture[i], 0);
}

// A line's form is read from its start: "@@" centres, "##" aligns right, anything else stays left.
// A tab after that makes the line plain, and text without a tab is a heading. "[" followed by a
// number, with or without letters between, names a picture instead of text.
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
    // The edge cases are the last rows and "@@" alone. "@@" has no text but is not empty, since
    // only a line without any characters counts as empty. "[x" holds no number, so it falls back
    // to a left heading that keeps its bracket.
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
        // Each char16_t is cut down to a char for the trace message, which is enough because the
        // texts in the table are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const StaffRollLine l = StaffRollLine::parse(c.line);
        EXPECT_EQ(l.align, c.align);
        EXPECT_EQ(l.heading, c.heading);
        EXPECT_EQ(l.empty, c.empty);
        EXPECT_EQ(l.picture, c.picture);
        EXPECT_EQ(std::u16string(l.text), c.text);
    }
}

// The manager is run without an owner, pictures or drawing, so only its arithmetic is tested.
// Positions are measured from the middle of the screen with y growing upwards, which puts the
// bottom edge at -540 and the top at 540.
TEST(StaffRollLineTest, StaffRollDummyLineScrollsBottomToTopOverTheDuration)
{
    const char16_t* const lines[] = {u"", u"@@\tDUMMY", u""};
    StaffRollNameManager names(nullptr, lines, 3, nullptr, 1000);
    const float h = names.lineHeight;
    // The distance to roll is the height of the lines plus one full screen of 1080, so that the
    // last line can leave at the top after the first has come in at the bottom.
    EXPECT_FLOAT_EQ(names.totalHeight, 3 * h + 1080.0f);
    names.running = true;
    float firstY = 0.0f;
    bool seen = false;
    int frames = 0;
    // The limit of 2000 is twice the duration: a roll that never finishes ends the loop and then
    // fails the frame count check instead of hanging the test.
    while (!names.finished && frames < 2000) {
        names.scroll();
        ++frames;
        for (const auto& slot : names.slots) {
            if (!slot.active || slot.line != 1) continue;
            // Only the first sighting is kept. It may lie up to one line height above the bottom
            // edge, plus 1 for rounding.
            if (!seen) firstY = slot.y;
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_LE(firstY, -540.0f + h + 1.0f) << "enters at the bottom";
    EXPECT_NEAR(frames, 1000, 2) << "the last line leaves as the duration ends";
}

// Lets a test compare only the end of an archive path, whatever folder stands before it. A null
// text counts as empty, and the length is checked first because the subtraction would wrap around
// for a text shorter than the tail.
bool endsWith(const char* text, const std::string& tail)
{
    const std::string t = text ? text : "";
    return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
}

class StaffRollSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<MenuHarness>(SceneId::StaffRoll, SceneId::Title);
        // The history ends up with Notice at index 0 and Title on top at index 1. The tests rely
        // on this: a roll run as a scene goes back to Title, and a roll run as a child must leave
        // the top at 1.
        sceneHistory.reset(SceneId::Notice);
        sceneHistory.push(SceneId::Title);
        // After the tasks of each frame the roll's open reads are waited for, so loads take a
        // small, repeatable number of frames whatever the disk does. The global is checked because
        // the roll may have been deleted in that very frame.
        h->afterTasks = [] {
            if (staffRollInstance) staffRollFinishReads(staffRollInstance->loader);
        };
    }
    std::unique_ptr<MenuHarness> h;
};

TEST_F(StaffRollSceneTest, StaffRollPressSkipsWithAnEightFrameMusicFade)
{
    h->adopt(sceneTable[10].factory(nullptr));
    auto* r = staffRollInstance;
    // The press lasts for a single frame: down at frame 500 and up again at 501.
    h->script({{500, 0, 0x8, 0}, {501, 0, 0, 0}});
    h->frames(501);
    EXPECT_TRUE(r->skipped);
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateSkip);
    EXPECT_EQ(r->lastMusicFadeOut, AdventureStaffRoll::kSkipMusicFrames);
    // The 100 frames only keep the loop from running on. The real limit is the check below, which
    // wants the request by frame 501 + 16 + 3 = 520.
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 100));
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Title);
    EXPECT_LE(h->frameCount(), 501u + 16 + 3) << "16 frames to black, then the end";
}

TEST_F(StaffRollSceneTest, StaffRollAsAChildOnlyRemovesItself)
{
    // Another scene is current here, so the roll is a guest in it: its end must neither ask for a
    // scene change nor touch the history.
    currentSceneId = SceneId::MenuClubRoomList;
    auto* owner = new TaskBase(1, nullptr);
    h->adopt(owner);
    AdventureStaffRoll* r = staffRollCreate(owner, true);
    ASSERT_EQ(r, staffRollInstance);
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateLoad);
    h->script({{10, 0, 0x1, 0}, {11, 0, 0, 0}});
    // The result is not tested here because the next line checks the same condition.
    h->runUntil([] { return staffRollInstance == nullptr; }, 100);
    EXPECT_EQ(staffRollInstance, nullptr);
    EXPECT_TRUE(h->sceneRequests.empty());
    EXPECT_TRUE(TaskBase::isValid(owner));
    EXPECT_EQ(sceneHistory.top, 1) << "the history is left alone";
}

TEST_F(StaffRollSceneTest, StaffRollSecondRollReplacesTheFirst)
{
    currentSceneId = SceneId::MenuClubRoomList;
    auto* owner = new TaskBase(1, nullptr);
    h->adopt(owner);
    AdventureStaffRoll* first = staffRollCreate(owner, true);
    AdventureStaffRoll* second = staffRollCreate(owner, true);
    EXPECT_EQ(staffRollInstance, second) << "the new roll is the global while the old one awaits deletion";
    // The first roll is only marked as killed at this point and can still be read. The frame below
    // deletes it, after which the pointer must not be used.
    EXPECT_TRUE(first->flags & TaskBase::kFlagKilled);
    h->frame();  // the killed roll is deleted; the global stays
    EXPECT_EQ(staffRollInstance, second);
}

// The loader on its own, over the generated assets: one slot after another, each read
// delivered by the file layer's pump of a later frame.
class StaffRollLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<MenuHarness>(SceneId::StaffRoll, SceneId::Title);
        owner = new TaskBase(2, nullptr);
        h->adopt(owner);
        loader = std::make_unique<AdventureStaffRollResourceLoader>(owner);
    }
    // The loader goes first, while the harness and the owner task it was built on still stand.
    void TearDown() override { loader.reset(); }
    // Frames (pump, then a loader step) until it is idle; the frames it took, or -1.
    int loadAll(int limit = 60)
    {
        for (int i = 1; i <= limit; ++i) {
            // The order matters: the read is waited for, the frame then pumps its result to the
            // loader, and only then does the step see it and start the next slot.
            staffRollFinishReads(loader.get());
            h->frame();
            loader->step();
            // Counting starts at 1, so a result above 0 means the loader went idle, even if it had
            // nothing to do.
            if (!loader->busy()) return i;
        }
        return -1;
    }
    std::unique_ptr<MenuHarness> h;
    TaskBase* owner = nullptr;
    std::unique_ptr<AdventureStaffRollResourceLoader> loader;
};

TEST_F(StaffRollLoaderTest, StaffRollLoaderReadsABackgroundOverLaterFrames)
{
    // The flag true has the loader build the project itself as soon as its data is there. With
    // false, tested below, building is left to takeBackground.
    ASSERT_TRUE(loader->requestBackground(22, true));
    loader->step();
    EXPECT_TRUE(loader->busy()) << "the read is queued, not done in the step that asked for it";
    EXPECT_TRUE(fileIsArchiveBusy(loader->slot(AdventureStaffRollResourceLoader::kBackgroundProject).archive));
    EXPECT_FALSE(loader->backgroundLoaded());
    const int frames = loadAll();
    ASSERT_GT(frames, 0) << "the loader never went idle";
    EXPECT_GE(frames, 2) << "layout and pack are read one after the other";
    ASSERT_TRUE(loader->backgroundLoaded());
    ResFlitmarkProject* project = loader->takeBackground();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->project());
    // Background 22 is the stage background archive "ingame_bg/bg_0024.narc".
    ASSERT_NE(project->layoutData(), nullptr);
    EXPECT_TRUE(endsWith(project->layoutData()->name, "ingame_bg/bg_0024.narc")) << project->layoutData()->name;
    for (AdventureStaffRollResourceLoader::Kind k :
         {AdventureStaffRollResourceLoader::kBackgroundProject, AdventureStaffRollResourceLoader::kBackgroundTexture})
        EXPECT_EQ(loader->slot(k).archive, kArchiveHandleNone) << "the archives are closed once it is built";
    // Taking the project hands it over to the caller, so the test has to delete it.
    delete project;
    // The message is only evaluated when the check fails, so begin() is never dereferenced on an
    // empty set.
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

TEST_F(StaffRollLoaderTest, StaffRollLoaderWithoutTheFlagKeepsTheDataForTheShow)
{
    ASSERT_TRUE(loader->requestBackground(3, false));
    ASSERT_GT(loadAll(), 0);
    const auto& layout = loader->slot(AdventureStaffRollResourceLoader::kBackgroundProject);
    EXPECT_TRUE(layout.data) << "read, not yet built";
    EXPECT_FALSE(layout.made);
    ResFlitmarkProject* project = loader->takeBackground();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->project());
    EXPECT_TRUE(endsWith(project->layoutData()->name, Nubi::P2P::Bg2P::tableRow(3)->archive));
    // Building the project on demand also clears the slot's data, so the slot does not go on
    // holding data that has been used.
    EXPECT_FALSE(loader->slot(AdventureStaffRollResourceLoader::kBackgroundProject).data);
    EXPECT_EQ(loader->takeBackground(), nullptr) << "taken once";
    delete project;
}

TEST_F(StaffRollLoaderTest, StaffRollLoaderRefusesBackgroundsOutsideTheTable)
{
    for (int id : {-1, 44, 143, 255, 100000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(loader->requestBackground(id, true));
        EXPECT_FALSE(loader->busy());
        // A refused id must count as loaded. A show that waits for backgroundLoaded would
        // otherwise never get past this section.
        EXPECT_TRUE(loader->backgroundLoaded()) << "nothing to wait for";
        EXPECT_EQ(loader->takeBackground(), nullptr);
    }
}

TEST_F(StaffRollLoaderTest, StaffRollLoaderPictures)
{
    // Entry 0 is the roll's character picture; the archive has no entry 40; -1 asks for none.
    loader->requestPicture(0, AdventureStaffRollResourceLoader::kPictureB);
    // The two slots are filled in the opposite order to their names, and the request that cannot
    // be met stands next to one that can, so a failure in A must not cost B its picture.
    loader->requestPicture(40, AdventureStaffRollResourceLoader::kPictureA);
    EXPECT_FALSE(loader->pictureLoaded(AdventureStaffRollResourceLoader::kPictureB));
    ASSERT_GT(loadAll(), 0) << "an unreadable picture must not hold the loader";
    // Loaded here means finished, not successful: the failed read reports true and gives a null
    // picture, which callers have to expect.
    EXPECT_TRUE(loader->pictureLoaded(AdventureStaffRollResourceLoader::kPictureA));
    EXPECT_EQ(loader->takePicture(AdventureStaffRollResourceLoader::kPictureA), nullptr);
    ResTex* picture = loader->takePicture(AdventureStaffRollResourceLoader::kPictureB);
    ASSERT_NE(picture, nullptr);
    delete picture;
    loader->requestPicture(-1, AdventureStaffRollResourceLoader::kPictureA);
    EXPECT_FALSE(loader->busy());
    EXPECT_EQ(loader->takePicture(AdventureStaffRollResourceLoader::kPictureA), nullptr);
    EXPECT_EQ(loader->slot(AdventureStaffRollResourceLoader::kPictureB).archive, kArchiveHandleNone);
}

TEST_F(StaffRollLoaderTest, StaffRollLoaderDropsOnlyReadsNotStarted)
{
    // The background needs two reads, layout and texture, and the picture a third. The loader
    // works on one slot at a time, so a single step starts just the first of them.
    loader->requestBackground(22, true);
    loader->requestPicture(0, AdventureStaffRollResourceLoader::kPictureA);
    loader->step();  // the layout's read starts
    loader->dropPending();
    EXPECT_TRUE(loader->busy()) << "a read under way still finishes";
    EXPECT_FALSE(loader->slot(AdventureStaffRollResourceLoader::kPictureA).wanted);
    EXPECT_FALSE(loader->slot(AdventureStaffRollResourceLoader::kBackgroundTexture).wanted);
    ASSERT_GT(loadAll(), 0);
    // The dropped picture must not turn up later either, even after the loader has run until idle.
    EXPECT_EQ(loader->takePicture(AdventureStaffRollResourceLoader::kPictureA), nullptr);
}

// One whole roll, frame by frame: its loads, the music ramps, the section swaps of
// backgrounds and pictures, the final fade, the end and the return to the history.
TEST_F(StaffRollSceneTest, StaffRollRunsItsTimelineThenReturnsToTheHistory)
{
    TaskBase* roll = sceneTable[10].factory(nullptr);
    ASSERT_EQ(roll, staffRollInstance);
    h->adopt(roll);
    auto* r = staffRollInstance;
    EXPECT_EQ(r->state, AdventureStaffRoll::kStateLoad);
    // The first background and picture are read in the background over a few frames.
    ASSERT_TRUE(h->runUntil([&] { return r->state == AdventureStaffRoll::kStateShow; }, 30));
    EXPECT_GT(h->frameCount(), 1u);
    ASSERT_NE(r->backgroundPlayer, nullptr) << "section 0's background is made on entering the show";
    EXPECT_EQ(r->backgroundPlayer->layer, AdventureStaffRoll::kBackgroundDrawLayer);
    EXPECT_TRUE(endsWith(r->backgroundProject->layoutData()->name, "ingame_bg/bg_0024.narc"));
    ASSERT_NE(r->scenePlayer, nullptr);
    ASSERT_NE(r->scenePlayer->textureOverrides(), nullptr) << "picture B of section 0 is on the character panel";
    EXPECT_NE(r->scenePlayer->textureOverrides()->textures[0], nullptr);
    h->frames(1);
    EXPECT_EQ(r->lastMusicFadeIn, AdventureStaffRoll::kMusicFadeInFrames);
    // Comparing the whole list also shows that the music was started exactly once.
    EXPECT_EQ(h->music, std::vector<int32_t>{AdventureStaffRoll::kMusic});
    // Hidden and held like the rest of the roll until the title comes in at frame 120.
    EXPECT_TRUE(r->backgroundPlayer->isHidden());
    while (r->frame <= StaffRollTimeline::kTitle) h->frame();
    // The counter moves on after each update, so the loop leaves at 121, the first value at which
    // the work of frame 120 has been done.
    EXPECT_FALSE(r->backgroundPlayer->isHidden());

    int section = 0;
    // The built-in credits: an empty line, the centred plain line "DUMMY", an empty line.
    ASSERT_EQ(r->names->lineCount, 3);
    EXPECT_TRUE(r->names->lines[0].form.empty);
    EXPECT_TRUE(r->names->lines[2].form.empty);
    const StaffRollLine& dummy = r->names->lines[1].form;
    EXPECT_EQ(std::u16string(dummy.text), u"DUMMY");
    EXPECT_EQ(dummy.align, StaffRollLine::kCentre);
    EXPECT_FALSE(dummy.heading);
    // The checks below sit behind conditions on the frame number. These flags prove that each of
    // them was really reached, since a skipped frame would otherwise pass unnoticed.
    bool dummySeen = false, fadeOutSeen = false, finalFadeSeen = false;
    while (r->state == AdventureStaffRoll::kStateShow && h->frameCount() < 20000) {
        h->frame();
        if (r->frame == StaffRollTimeline::kMusicFadeOut + 1) {
            fadeOutSeen = true;
            EXPECT_EQ(r->lastMusicFadeOut, AdventureStaffRoll::kMusicFadeOutFrames);
        }
        if (r->frame == StaffRollTimeline::kFinalFade + 180) {
            finalFadeSeen = true;
            // When the counter shows 180 frames into the fade, 179 steps of 16 / 360 have been
            // made from 0. That gives about -7.956, one step short of -8.
            EXPECT_FLOAT_EQ(fadeLevel, -8.0f + 16.0f / 360.0f) << "half-way through the final fade";
        }
        for (const auto& slot : r->names->slots)
            if (slot.active && slot.line == 1) dummySeen = true;
        if (r->section == section) continue;
        SCOPED_TRACE(r->section);
        // Sections must follow one another without a gap, or the end time checked next would
        // belong to the wrong section.
        ASSERT_EQ(r->section, section + 1);
        // The old background goes at the section's end; the next one is taken the frame after
        // (the counter has moved on past that update).
        EXPECT_EQ(r->frame, r->timeline.end[section] + 2);
        // Updated only after the time check, which needs the end of the section just left.
        section = r->section;
        ASSERT_NE(r->backgroundProject, nullptr);
        const int id = StaffRollTimeline::kBackgrounds[section];
        EXPECT_TRUE(endsWith(r->backgroundProject->layoutData()->name, Nubi::P2P::Bg2P::tableRow(id)->archive));
        // The player may come one frame after the project, so one more frame is run before it is
        // looked at.
        h->frame();
        ASSERT_NE(r->backgroundPlayer, nullptr);
        EXPECT_FALSE(r->backgroundPlayer->isHidden());
        const Flitmark::LayerHandle plate = r->scenePlayer->findLayer("Plate_Layer");
        if (id == 3) {
            EXPECT_TRUE(plate->isHidden()) << "no plate over the closing section";
        }
    }
    EXPECT_EQ(section, 12);
    EXPECT_TRUE(dummySeen) << "DUMMY rolls over the screen";
    EXPECT_TRUE(fadeOutSeen);
    EXPECT_TRUE(finalFadeSeen);
    const Flitmark::LayerHandle chara = r->scenePlayer->findLayer("Chara_Layer");
    EXPECT_TRUE(chara->isHidden()) << "the closing section has no pictures";
    // The show ends at 13 620, then 90 frames of waiting.
    ASSERT_EQ(r->state, AdventureStaffRoll::kStateEndWait);
    EXPECT_EQ(r->frame, StaffRollTimeline::kEnd);
    const uint32_t endFrame = h->frameCount();
    ASSERT_TRUE(h->runUntil([&] { return !h->sceneRequests.empty(); }, 200));
    // 90 frames of waiting, then a frame for the release that ends the roll.
    EXPECT_EQ(h->frameCount() - endFrame, uint32_t(AdventureStaffRoll::kEndWaitFrames) + 1);
    EXPECT_EQ(h->sceneRequests[0].scene, SceneId::Title) << "back to the top of the history";
    // Going back takes the Title entry off the history, which leaves Notice at index 0.
    EXPECT_EQ(sceneHistory.top, 0);
    EXPECT_FALSE(r->skipped);
    EXPECT_EQ(r->stalledFrames, 0) << "every load came in time";
    EXPECT_TRUE(h->misses.empty()) << *h->misses.begin();
}

// A "[1" line shows the roll's logo cast, and the logo's layer with it, while it is up.
TEST_F(StaffRollSceneTest, StaffRollLogoLineShowsTheLogoLayer)
{
    h->adopt(sceneTable[10].factory(nullptr));
    auto* r = staffRollInstance;
    ASSERT_TRUE(h->runUntil([&] { return r->state == AdventureStaffRoll::kStateShow; }, 30));
    const StaffRollNameManager& roll = *r->names;
    const Flitmark::LayerHandle logo = roll.pictures[0].layer;
    ASSERT_TRUE(logo);
    ASSERT_TRUE(roll.pictures[0].cast);
    ASSERT_GT(roll.pictures[0].height, 0.0f);
    EXPECT_TRUE(logo->isHidden());
    const char16_t* const lines[] = {u"", u"[1", u""};
    // This second manager shares the layer and cast of the scene's own one. No harness frame runs
    // in the loop below, so only this manager can show or hide them.
    StaffRollNameManager names(nullptr, lines, 3, roll.pictures, 600);
    // Picture numbers in the text start at 1 and the array at 0, so "[1" uses pictures[0]. Such a
    // line takes the height of its picture, not that of a text line.
    EXPECT_FLOAT_EQ(names.lines[1].height, roll.pictures[0].height);
    names.running = true;
    bool up = false;
    for (int frame = 0; frame < 700 && !names.finished; ++frame) {
        names.scroll();
        for (const auto& slot : names.slots)
            if (slot.active && slot.line == 1) {
                up = true;
                EXPECT_FALSE(logo->isHidden()) << frame;
                EXPECT_FALSE(roll.pictures[0].cast->isHidden()) << frame;
            }
    }
    EXPECT_TRUE(up);
}

TEST_F(StaffRollSceneTest, StaffRollLateBackgroundStallsTheShow)
{
    h->adopt(sceneTable[10].factory(nullptr));
    auto* r = staffRollInstance;
    ASSERT_TRUE(h->runUntil([&] { return r->state == AdventureStaffRoll::kStateShow; }, 30));
    const int32_t end = r->timeline.end[0];
    while (r->frame < end - 3) h->frame();
    // Section 1's background asked for again just before it is due; without the file
    // layer's pump its read never arrives.
    r->loader->requestBackground(StaffRollTimeline::kBackgrounds[1], false);
    const float position = r->names->position;
    // The roll is updated directly, so neither the harness hook nor the pump can deliver the read.
    // Starting from end - 3, four updates bring the counter to end + 1, and the other eight find
    // it waiting there.
    for (int i = 0; i < 12; ++i) r->update();
    EXPECT_TRUE(r->stalled);
    EXPECT_EQ(r->frame, end + 1) << "the counter stands at the frame that waits";
    EXPECT_EQ(r->section, 0);
    // The old background has already gone at the section's end while the section number stays at
    // 0, because the swap is only complete once the new project is taken.
    EXPECT_EQ(r->backgroundPlayer, nullptr);
    EXPECT_GT(r->stalledFrames, 0);
    // The layout's animation has to stop along with the counter, or it would run ahead of the
    // timeline by the length of the stall.
    EXPECT_NE(r->scenePlayer->playerFlags & playerflag::kPaused, 0);
    EXPECT_EQ(soundStreamChannels[0].paused, 1) << "the music waits too";
    const float held = r->names->position;
    // The names still rolled during the updates before the stall, so they stand further on than
    // the first sample. This later value is the one that must not change.
    EXPECT_GT(held, position);
    r->update();
    EXPECT_EQ(r->names->position, held) << "the names stand still";
    // The read arrives: the show goes on where it stood.
    ASSERT_TRUE(h->runUntil([&] { return !r->stalled; }, 30));
    EXPECT_EQ(r->section, 1);
    EXPECT_EQ(soundStreamChannels[0].paused, 0);
    EXPECT_EQ(r->scenePlayer->playerFlags & playerflag::kPaused, 0);
    // Two frames give the roll time to make the new player and to move the names on again.
    h->frames(2);
    ASSERT_NE(r->backgroundPlayer, nullptr);
    EXPECT_GT(r->names->position, held);
}

TEST_F(StaffRollSceneTest, StaffRollEndCommitsTheWaitingWinPoints)
{
    auto* display = new Nubi::PointGetNormal::PointGetTypeNormal(nullptr, 0, true, 0);
    h->adopt(display);
    ASSERT_EQ(Nubi::PointGetNormal::pointGetTypeNormalInstance, display);
    // The points are left waiting by hand, as a value and its flag, so that the roll is the only
    // thing that can commit them.
    display->pendingValue = 7;
    display->hasPending = true;
    currentSceneId = SceneId::MenuClubRoomList;
    // The display is also the roll's owner, and it is read after the roll has gone, so the roll's
    // end must leave it alive.
    AdventureStaffRoll* r = staffRollCreate(display, true);
    h->script({{10, 0, 0x1, 0}, {11, 0, 0, 0}});
    // Stopping at the release state catches the last moment before the end, when the roll still
    // exists and the points must still be waiting.
    ASSERT_TRUE(h->runUntil([&] { return r->state == AdventureStaffRoll::kStateRelease; }, 100));
    EXPECT_TRUE(display->hasPending) << "not before the roll is over";
    ASSERT_TRUE(h->runUntil([] { return staffRollInstance == nullptr; }, 100));
    EXPECT_EQ(display->value, 7);
    EXPECT_FALSE(display->hasPending);
    EXPECT_EQ(display->pendingValue, 0);
}

} // namespace

} // namespace staff_roll_test
