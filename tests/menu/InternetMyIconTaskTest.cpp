// The player-icon composer against the generated icon archives: which members a code reads,
// that an unchanged code reads and allocates nothing, that each archive is opened and closed
// once, and where the self-drawn sprites go. The textures keep their image record here, so
// a texture tells which archive member it was made from.

#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconListener.h"
#include "menu/InternetMyIconTask.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/MenuHarness.h"
#include "support/SwifSamples.h"
#include "support/TempAssetRoot.h"

namespace internet_my_icon_task_test {

namespace {

// The archive member a texture was made from.
int memberOf(const ResTex* texture)
{
    return texture && texture->data ? int(texture->data->key & 0xFFFFu) : -1;
}

struct Told {
    int32_t slot, part, member;
};

class RecordingListener : public InternetMyIconListener {
public:
    RecordingListener() { told.reserve(64); }
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override
    {
        told.push_back({slot, part, memberOf(texture)});
    }
    std::vector<Told> told;
};

class InternetMyIconTaskTest : public ::testing::Test {
protected:
    void SetUp() override { resTexKeepData = true; }
    void TearDown() override
    {
        end();
        resTexKeepData = false;
    }
    // The task ends as tasks do: killed, and deleted at the end of the frame.
    void end()
    {
        TaskBase::kill(task);
        task = nullptr;
        harness.frame();
    }

    // A task of `count` slots of size M, each with the listener or none.
    InternetMyIconTask* make(int count, InternetMyIconListener* with, int size = 1)
    {
        std::vector<InternetMyIconEntry> entries(static_cast<size_t>(count));
        for (InternetMyIconEntry& entry : entries) {
            entry.size = size;
            entry.listener = with;
        }
        task = new InternetMyIconTask(nullptr);
        task->setup(entries.data(), count);
        return task;
    }
    static int loadedMembers(const InternetMargeMyIcon& icon, int part) { return memberOf(icon.textures[part]); }

    MenuHarness harness;
    RecordingListener listener;
    InternetMyIconTask* task = nullptr;
};

// Code bytes are picture, background, frame; members are background 0-29, pictures 30-185,
// frames 186-215, and a byte past its range reads the part's first member.
TEST_F(InternetMyIconTaskTest, ACodeReadsItsThreeMembersInPartOrder)
{
    struct Row {
        uint8_t code[3];
        int background, picture, frame;
    };
    const Row rows[] = {
        {{155, 29, 29}, 29, 185, 215},
        {{156, 30, 30}, 0, 30, 186},
        {{0, 0, 0}, 0, 30, 186},
        {{7, 12, 3}, 12, 37, 189},
        {{255, 255, 255}, 0, 30, 186},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.code[0]));
        make(1, &listener);
        listener.told.clear();
        task->icon(0)->setIconCode(row.code);
        ASSERT_EQ(listener.told.size(), 3u);
        const int expected[3] = {row.background, row.picture, row.frame};
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(listener.told[size_t(part)].slot, 0);
            EXPECT_EQ(listener.told[size_t(part)].part, part);
            EXPECT_EQ(listener.told[size_t(part)].member, expected[part]);
            EXPECT_EQ(loadedMembers(*task->icon(0), part), expected[part]);
        }
        end();
    }
}

TEST_F(InternetMyIconTaskTest, AnUnchangedCodeReadsAndAllocatesNothingAndOneChangedPartReadsOne)
{
    make(1, &listener);
    InternetMargeMyIcon* icon = task->icon(0);
    const uint8_t code[3] = {40, 5, 6};
    icon->setIconCode(code);
    ASSERT_EQ(listener.told.size(), 3u);
    const ResTex* kept[3] = {icon->textures[0], icon->textures[1], icon->textures[2]};

    const long before = g_allocations.load();
    icon->setIconCode(code);
    EXPECT_EQ(g_allocations.load(), before) << "the same code again allocates nothing";
    EXPECT_EQ(listener.told.size(), 3u) << "and loads nothing";

    // Byte 2 is the frame: only the frame is read again.
    const uint8_t newFrame[3] = {40, 5, 7};
    icon->setIconCode(newFrame);
    ASSERT_EQ(listener.told.size(), 4u);
    EXPECT_EQ(listener.told[3].part, 2);
    EXPECT_EQ(listener.told[3].member, 186 + 7);
    EXPECT_EQ(icon->textures[0], kept[0]);
    EXPECT_EQ(icon->textures[1], kept[1]);
    EXPECT_NE(icon->textures[2], nullptr);
    EXPECT_EQ(icon->loaded[2], 7);
}

TEST_F(InternetMyIconTaskTest, SlotsOfOneSizeOpenTheArchiveOnceAndTheTaskClosesItOnce)
{
    // Two slots of M and one of SS: two archives, each opened once.
    std::vector<InternetMyIconEntry> entries(3);
    entries[2].size = 3;
    task = new InternetMyIconTask(nullptr);
    task->setup(entries.data(), 3);
    const uint32_t m = task->archives[1], ss = task->archives[3];
    ASSERT_NE(m, kArchiveHandleNone);
    ASSERT_NE(ss, kArchiveHandleNone);
    EXPECT_EQ(task->archives[0], kArchiveHandleNone);
    EXPECT_EQ(task->archives[2], kArchiveHandleNone);
    EXPECT_EQ(fileGetArchiveSlot(m)->refCount, 1);
    EXPECT_EQ(fileGetArchiveSlot(ss)->refCount, 1);
    end();
    EXPECT_EQ(fileGetArchiveSlot(m)->refCount, 0) << "released once, not once per slot";
    EXPECT_EQ(fileGetArchiveSlot(ss)->refCount, 0);
}

TEST_F(InternetMyIconTaskTest, AMissingArchiveKeepsTheOldPartAndALaterCallRetries)
{
    make(1, &listener);
    InternetMargeMyIcon* icon = task->icon(0);
    const uint8_t first[3] = {1, 2, 3};
    icon->setIconCode(first);
    const ResTex* old = icon->textures[1];
    // The archive goes away (as an archive that could not be opened has no handle).
    const uint32_t archive = task->archives[1];
    task->archives[1] = kArchiveHandleNone;
    const uint8_t second[3] = {9, 2, 3};
    icon->setIconCode(second);
    EXPECT_EQ(icon->textures[1], old);
    EXPECT_EQ(icon->loaded[1], 1);
    EXPECT_EQ(icon->requested[1], 9);
    EXPECT_EQ(listener.told.size(), 3u);
    task->archives[1] = archive;
    icon->setIconCode(second);
    EXPECT_EQ(loadedMembers(*icon, 1), 30 + 9);
    EXPECT_EQ(listener.told.size(), 4u);
}

TEST_F(InternetMyIconTaskTest, ASlotWithAListenerHasNoSpritesAndASizeOutOfRangeReadsM)
{
    std::vector<InternetMyIconEntry> entries(2);
    entries[0].listener = &listener;
    entries[1].size = 7;
    task = new InternetMyIconTask(nullptr);
    task->setup(entries.data(), 2);
    for (Sprite* sprite : task->icon(0)->sprites) EXPECT_EQ(sprite, nullptr);
    for (Sprite* sprite : task->icon(1)->sprites) ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(task->slots[1].entry.size, 1);
    EXPECT_EQ(task->archives[1] != kArchiveHandleNone, true);
    // A slot past the end takes nothing and lets go of the cast it was handed.
    const uint8_t code[3] = {1, 1, 1};
    task->setIcon(Flitmark::CastHandle(), 2, code);
    task->setIcon(Flitmark::CastHandle(), -1, code);
    EXPECT_EQ(task->icon(2), nullptr);
}

TEST_F(InternetMyIconTaskTest, SelfDrawnSpritesFollowTheirCastOnceTheOwnerShowsThem)
{
    // One layer with an image cast at the scene's centre.
    swif::Layer description;
    description.name = "icons";
    swif::addCast(description, swifImageCast("icon", 1, 0.0f, 0.0f, 96.0f, 96.0f));
    swif::Scene scene;
    scene.name = "scene";
    scene.width = 1920.0f;
    scene.height = 1080.0f;
    scene.layers = {description};
    swif::Layout layout;
    layout.scenes = {scene};
    SwifFile file(swif::writeSwif(layout));
    Flitmark::ProjectHandle project = Flitmark::createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(project);
    Flitmark::LayerHandle layer = project->getStartScene()->findLayer("icons");
    ASSERT_TRUE(layer);
    layer->update(0.0f);

    make(1, nullptr);
    const uint8_t code[3] = {3, 4, 5};
    task->setIcon(layer->findCast("icon"), 0, code);
    task->update();
    InternetMargeMyIcon* icon = task->icon(0);
    for (Sprite* sprite : icon->sprites) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_FLOAT_EQ(sprite->position.x, 960.0f);
        EXPECT_FLOAT_EQ(sprite->position.y, 540.0f);
        EXPECT_EQ(sprite->layer, 79);
        EXPECT_TRUE(sprite->isHidden()) << "hidden until the owner shows the icon";
    }
    EXPECT_EQ(memberOf(icon->sprites[0]->texture), 4);
    EXPECT_EQ(memberOf(icon->sprites[1]->texture), 33);
    EXPECT_EQ(memberOf(icon->sprites[2]->texture), 191);
    icon->visible = 1;
    task->update();
    for (Sprite* sprite : icon->sprites) EXPECT_FALSE(sprite->isHidden());
    end();
    layer.release();
    project.release();
}

// An archive that ends after the first character picture (a short or damaged download of
// the pictures): a part whose member is missing keeps the picture it had.
TEST(InternetMyIconShortArchiveTest, AMissingMemberKeepsTheOldPart)
{
    TempAssetRoot root;
    Formats::DdsImage dds;
    dds.width = dds.height = 4;
    dds.surfaces.push_back(Formats::makeImage(4, 4, 0xFF00FF00u));
    Formats::NarcWriter narc;
    for (int member = 0; member <= 30; ++member) narc.add(Formats::ddsWrite(dds));
    root.write("common/playericon_M.narc", narc.build());
    MenuHarness harness;
    resTexKeepData = true;
    RecordingListener listener;
    auto* task = new InternetMyIconTask(nullptr);
    InternetMyIconEntry entry;
    entry.listener = &listener;
    task->setup(&entry, 1);
    InternetMargeMyIcon* icon = task->icon(0);
    const uint8_t first[3] = {0, 1, 0};
    icon->setIconCode(first);
    EXPECT_EQ(memberOf(icon->textures[0]), 1);
    EXPECT_EQ(memberOf(icon->textures[1]), 30);
    EXPECT_EQ(icon->textures[2], nullptr) << "no frame member: nothing loaded";
    EXPECT_EQ(icon->loaded[2], InternetMargeMyIcon::kNone);
    const ResTex* picture = icon->textures[1];
    const uint8_t second[3] = {5, 1, 0};
    icon->setIconCode(second);
    EXPECT_EQ(icon->textures[1], picture);
    EXPECT_EQ(icon->loaded[1], 0);
    EXPECT_EQ(listener.told.size(), 2u);
    TaskBase::kill(task);
    harness.frame();
    resTexKeepData = false;
}

} // namespace

} // namespace internet_my_icon_task_test
