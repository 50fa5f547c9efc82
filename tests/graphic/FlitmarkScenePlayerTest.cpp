/*
 * Builds a small layout in memory, turns it into a project resource and checks what happens to it
 * through scene players, in/out animations and the free functions that edit casts and layers. A
 * player works on its own clone of a named scene, which it adds to the shared project and removes
 * again when deleted. Tests drive time by calling updateScene(), then read frames and world
 * positions from the clone's layers. The fixture owns the current resource and, after the test
 * body's local players and handles are gone, deletes it and expects the counting allocator to have
 * no live blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkInOutAnim.h"
#include "graphic/FlitmarkPrjScene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/OwnedResDat.h"
#include "support/SwifSamples.h"
#include "support/TempAssetRoot.h"

namespace flitmark_scene_player_test {

namespace {

using namespace Flitmark;
using Bytes = std::vector<uint8_t>;

// The resources and players here belong to no task: the test deletes them itself.
TaskBase* const kNoOwner = nullptr;

ResDat* ownedRecord(const Bytes& bytes) { return ownedResDat(bytes); }

// Leaves the bindings empty, so such an animation moves no cast but still has a length; that is
// enough for the tests that count frames or wait for an end.
swif::Animation animation(const std::string& name, uint32_t id, int32_t end, bool loop)
{
    swif::Animation a;
    a.name = name;
    a.id = id;
    a.endFrame = end;
    a.loop = loop;
    return a;
}

// Scene "scene": layer "l" (animations in 1, loop 2 looping, out 3; cast "mover" moved by
// "in" from x 0 to 100; image "pic" with children "kid1" and "kid2"), layer "m" (no
// animations), layer "n". Scene "layouts" with layer "layouts" and cast "slot".
swif::Layout playerLayout()
{
    swif::Layer l;
    l.name = "l";
    swif::addCast(l, swifCast("mover", 1));
    // The position and size matter to the hit tests: 500, 300 is the centre of the image, so it
    // spans x 450 to 550 and y 270 to 330.
    const int pic = swif::addCast(l, swifImageCast("pic", 2, 500, 300, 100, 60));
    swif::addCast(l, swifCast("kid1", 3), pic);
    swif::addCast(l, swifCast("kid2", 4), pic);
    swif::Animation in = animation("in", 1, 10, false);
    swif::Binding move;
    move.castId = 1;
    swif::Track track;
    track.property = 0;
    track.flags = swif::defaultTrackKind(0) | 1;
    track.last = 10;
    // Two keys over ten frames give 10 units per frame, so frame 5 puts "mover" at x 50 and frame
    // 6 at x 60, the values checked further down.
    track.keys = {{0, 0.0}, {10, 100.0}};
    move.tracks = {track};
    in.bindings = {move};
    // Tests that update a player without any play call expect "in" to be running. The lengths 10,
    // 4 and 5 set how many updates the loops in the tests need.
    l.animations = {in, animation("loop", 2, 4, true), animation("out", 3, 5, false)};
    swif::Layer m;
    m.name = "m";
    swif::addCast(m, swifCast("x", 1));
    // Copied while "m" has its one cast and no animations, so both layers also show that a layer
    // without animations does not keep isAnimationEndAll() from becoming true.
    swif::Layer n = m;
    n.name = "n";
    swif::Scene s;
    s.name = "scene";
    s.layers = {l, m, n};
    swif::Layer layouts;
    layouts.name = "layouts";
    swif::Cast slot = swifCast("slot", 1);
    slot.data.position[0] = 30;
    slot.data.position[1] = 40;
    slot.data.scale[0] = 2;
    slot.data.scale[1] = 3;
    swif::addCast(layouts, slot);
    swif::Scene ls;
    ls.name = "layouts";
    ls.layers = {layouts};
    swif::Layout layout;
    layout.scenes = {s, ls};
    return layout;
}

// Holds one resource at a time. A test that deletes it early must load another or set the pointer
// to null, because TearDown() deletes whatever it still points to.
class FlitmarkPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything else is created, so that the live count covers the blocks of
        // the whole test.
        allocator = &FlitmarkTestAllocator::install();
        setAspectRatio(1.0f);
        setScreenSize(packScreenSize(1920, 1080));
        resDatSystemInit();
    }
    void TearDown() override
    {
        // Has to come before the live count is read, since the resource keeps its project's blocks
        // alive. Deleting null is harmless, so tests without a remaining resource need no special
        // case.
        delete resource;
        resource = nullptr;
        EXPECT_EQ(allocator->live, 0) << "every library block goes back";
        resDatSystemTerm();
    }
    // Passes no texture pack, so it suits only layouts without texture lists. It overwrites the
    // stored pointer without deleting the old resource; a test that loads twice deletes the first
    // one itself.
    ResFlitmarkProject* loadResource(const swif::Layout& layout)
    {
        resource = ResFlitmarkProject::ResFlitmarkProject2(kNoOwner, ownedRecord(swif::writeSwif(layout)), nullptr);
        return resource;
    }
    FlitmarkTestAllocator* allocator = nullptr;
    ResFlitmarkProject* resource = nullptr;
};

// [SECTION] Project resource

TEST_F(FlitmarkPlayer, LayoutsWithTextureListsNeedTheirPack)
{
    ASSERT_TRUE(loadResource(playerLayout())->project()) << "no texture lists: no pack needed";
    EXPECT_EQ(resource->findTextureIndex("tex"), -1) << "no texture list";
    delete resource;

    swif::Layout withLists = playerLayout();
    withLists.textureLists = {{"list", {{"tex", 4, 4, 0, {}}, {"other", 4, 4, 0, {}}}}};
    resource = ResFlitmarkProject::ResFlitmarkProject2(kNoOwner, ownedRecord(swif::writeSwif(withLists)), nullptr);
    EXPECT_FALSE(resource->project()) << "texture lists without a pack";
    delete resource;

    // A pack with no textures in it is enough for the project to be built; the indices come from
    // the names in the layout, where "other" is second and so has index 1.
    resource = ResFlitmarkProject::ResFlitmarkProject2(kNoOwner, ownedRecord(swif::writeSwif(withLists)),
                                                       ownedRecord(Formats::texturePackWrite({})));
    ASSERT_TRUE(resource->project());
    EXPECT_EQ(resource->findTextureIndex("other"), 1);
    EXPECT_EQ(resource->findTextureIndex("other.dds"), -1) << "texture names carry no extension";
    EXPECT_EQ(resource->findTextureIndex("missing"), -1);
    ASSERT_NE(resource->project()->textureLists().lists[0]->getTextureData(), nullptr);
}

TEST_F(FlitmarkPlayer, RefusedLayoutsGiveNoProject)
{
    Bytes broken = swif::writeSwif(playerLayout());
    // Half of the bytes are cut off, so the layout is refused when the resource is built. The
    // resource object still exists, and its lookups have to cope with a null project.
    broken.resize(broken.size() / 2);
    resource = ResFlitmarkProject::ResFlitmarkProject2(kNoOwner, ownedRecord(broken), nullptr);
    EXPECT_FALSE(resource->project());
    float position[2] = {-1, -1};
    EXPECT_FALSE(resource->getLayoutRect("slot", position, nullptr));
    FlitmarkScenePlayer player(kNoOwner, resource, nullptr);
    EXPECT_EQ(player.scene(), nullptr);
    player.updateScene();
    // With no scene nothing can still be running, so code that waits for the end of the animations
    // does not wait forever.
    EXPECT_TRUE(player.isAnimationEndAll());
}

TEST_F(FlitmarkPlayer, LayoutRectReportsWhetherItFoundTheCast)
{
    loadResource(playerLayout());
    float position[2] = {0, 0}, size[2] = {0, 0};
    ASSERT_TRUE(resource->getLayoutRect("slot", position, size));
    EXPECT_FLOAT_EQ(position[0], 30.0f);
    // The y of the cast is negated on the way out: 40 in the layout is reported as -40, while x
    // stays 30. The size is the cast's scale, 2 by 3.
    EXPECT_FLOAT_EQ(position[1], -40.0f);
    EXPECT_FLOAT_EQ(size[0], 2.0f);
    EXPECT_FLOAT_EQ(size[1], 3.0f);
    // A marker value that differs from the 30 found before, so a write by the failing lookup would
    // show.
    position[0] = 77;
    EXPECT_FALSE(resource->getLayoutRect("nothing", position, size));
    EXPECT_EQ(position[0], 77.0f) << "nothing written";
}

// [SECTION] Scene players

TEST_F(FlitmarkPlayer, PlayersOfOneSceneAnimateIndependently)
{
    loadResource(playerLayout());
    Project* project = resource->projectAddress();
    const uint32_t scenes = project->sceneCount();
    // Both players are on the heap so that the test picks when each one dies and can watch the
    // scene count fall from +2 to +1 to the starting value.
    auto* first = new FlitmarkScenePlayer(kNoOwner, resource, "scene");
    auto* second = new FlitmarkScenePlayer(kNoOwner, resource, "scene");
    ASSERT_NE(first->scene(), nullptr);
    EXPECT_EQ(project->sceneCount(), scenes + 2) << "each clone lives in the project";
    // Three updates of 2 frames reach frame 6, where "mover" stands at 6 × 10 = 60. The second
    // player keeps its own step of 1 and its own frame.
    first->frameStep = 2.0f;
    for (int i = 0; i < 3; ++i)
        first->updateScene();
    EXPECT_FLOAT_EQ(first->findLayer("l")->frame(), 6.0f);
    EXPECT_FLOAT_EQ(second->findLayer("l")->frame(), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(first->findLayer("l")->findCast("mover").get())->getWorldPosition().x, 60.0f);
    delete first;
    EXPECT_EQ(project->sceneCount(), scenes + 1);
    second->updateScene();
    EXPECT_FLOAT_EQ(second->findLayer("l")->frame(), 1.0f);
    EXPECT_FLOAT_EQ(project->findScene("scene")->findLayer("l")->frame(), 0.0f) << "the project's scene stays";
    delete second;
    EXPECT_EQ(project->sceneCount(), scenes);
}

TEST_F(FlitmarkPlayer, AnimationsByIdAndNameAndTheirEnd)
{
    loadResource(playerLayout());
    FlitmarkScenePlayer player(kNoOwner, resource, "scene");
    LayerHandle l = player.findLayer("l");
    player.playAnimationAllByName("loop", true);
    EXPECT_EQ(l->getCurrentAnimationId(), 2);
    // Twenty updates run through the 4-frame loop several times, so an end wrongly reported at the
    // wrap would be caught.
    for (int i = 0; i < 20; ++i)
        player.updateScene();
    EXPECT_FALSE(player.isAnimationEndAll()) << "a looping layer never ends";

    player.playAnimationAll(1, false);
    for (int i = 0; i < 4; ++i)
        player.updateScene();
    player.playAnimationAll(1, false);
    EXPECT_FLOAT_EQ(l->frame(), 4.0f) << "without force a layer that plays the id goes on";
    player.playAnimationAll(1, true);
    EXPECT_FLOAT_EQ(l->frame(), 0.0f);
    // Two updates more than the 10 frames of "in", so the layer is certainly past its end.
    for (int i = 0; i < 12; ++i)
        player.updateScene();
    EXPECT_TRUE(player.isAnimationEndAll());

    player.setVisible(false);
    // Playing still works on a hidden player and rewinds the layer to frame 0; only the update
    // after it has no effect.
    player.playAnimationAll(1, true);
    player.updateScene();
    EXPECT_FLOAT_EQ(l->frame(), 0.0f) << "hidden players do not advance";
    EXPECT_TRUE(player.isHidden());
    player.setVisible(true);
    player.rewindAll();
    EXPECT_FLOAT_EQ(l->frame(), 0.0f);
}

TEST_F(FlitmarkPlayer, FollowedCastsAndChainsMoveThePlayer)
{
    loadResource(playerLayout());
    FlitmarkScenePlayer leader(kNoOwner, resource, "scene");
    FlitmarkScenePlayer follower(kNoOwner, resource, "scene");
    leader.followedCast = leader.findLayer("l")->findCast("pic");
    // The follower has no cast of its own to follow. It gets its movement from the leader, whose
    // followed cast "pic" is at x 500: 0 + 500 after one update, 500 + 500 after two.
    follower.nextFollowedPlayer = &leader;
    follower.updateScene();
    EXPECT_FLOAT_EQ(follower.position[0], 500.0f);
    follower.updateScene();
    EXPECT_FLOAT_EQ(follower.position[0], 1000.0f) << "the chain's positions are added on every update";
    leader.mirrorFollowedPosition = true;
    // With the flip flag the x of "pic" is negated and its y kept, so 500, 300 becomes -500, 300.
    leader.playerFlags |= playerflag::kFlipFollowedX;
    leader.updateScene();
    EXPECT_FLOAT_EQ(leader.position[0], -500.0f);
    EXPECT_FLOAT_EQ(leader.position[1], 300.0f);
    leader.nextFollowedPlayer = &follower; // a loop through both players ends
    // There is no value to check here: the test passes this step if the call returns at all, which
    // it would not do if the walk along the chain went round and round.
    follower.updateScene();
}

TEST_F(FlitmarkPlayer, LayerCopiesAndPoses)
{
    loadResource(playerLayout());
    FlitmarkScenePlayer player(kNoOwner, resource, "scene");
    LayerHandle m = player.findLayer("m");
    LayerHandle appended = player.appendLayerCopy(m);
    ASSERT_TRUE(appended);
    EXPECT_EQ(player.scene()->layerCount(), 4u);
    LayerHandle inserted = player.insertLayerCopy(m);
    ASSERT_TRUE(inserted);
    // The order is now "l", the inserted copy, "m", "n", the appended copy, so one step from the
    // start must land on the inserted one.
    auto it = player.scene()->layersBegin();
    it.next();
    EXPECT_EQ(it.get(), inserted.get()) << "the copy goes in front of the layer";
    LayerHandle stranger = Layer::clone(m);
    EXPECT_FALSE(player.insertLayerCopy(stranger)) << "a layer of no scene";

    LayerHandle l = player.findLayer("l");
    l->playAnimationByName("loop");
    // Frame 5 of "in" puts "mover" at 50. The pose is applied for this one moment: afterwards the
    // layer is back on animation 2 and the player's frameStep is 1 again, so later updates run at
    // normal speed.
    player.applyAnimationPose(l, "in", true, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(l->findCast("mover").get())->getWorldPosition().x, 50.0f);
    EXPECT_EQ(l->getCurrentAnimationId(), 2) << "the layer plays on as before";
    EXPECT_FLOAT_EQ(player.frameStep, 1.0f);

    // A hidden player's one update does nothing: the casts stay where they were.
    player.setVisible(false);
    // Frame 10 would give x 100, so reading 50 again proves that the pose was not applied.
    player.applyAnimationPose(l, "in", true, 10.0f);
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(l->findCast("mover").get())->getWorldPosition().x, 50.0f);
    EXPECT_EQ(l->getCurrentAnimationId(), 2);
    EXPECT_TRUE(player.playerFlags & playerflag::kPaused) << "still hidden";
}

TEST_F(FlitmarkPlayer, TextureOverridesStayInsideTheProjectsTextures)
{
    swif::Layout layout = playerLayout();
    layout.textureLists = {{"list", {{"tex", 4, 4, 0, {}}, {"other", 4, 4, 0, {}}}}};
    resource = ResFlitmarkProject::ResFlitmarkProject2(kNoOwner, ownedRecord(swif::writeSwif(layout)),
                                                       ownedRecord(Formats::texturePackWrite({})));
    auto* player = new FlitmarkScenePlayer(kNoOwner, resource, "scene");
    auto* owned = new ResTex(nullptr, 3);
    // Lives on the stack, so it is handed over with false for ownership; a player that deleted it
    // would free memory that was never allocated on the heap. Declared before the later player
    // "plain", it also outlives that one.
    ResTex kept(nullptr, 3);
    player->setTextureOverride(2, &kept, false);
    ASSERT_NE(player->textureOverrides(), nullptr);
    // The table has one slot for each of the project's two textures, so 0 and 1 are the valid
    // indices. The rejected call has still created the table.
    EXPECT_EQ(player->textureOverrides()->count, 2u);
    EXPECT_EQ(player->textureOverrides()->textures[0], nullptr) << "index 2 is ignored";
    player->setTextureOverride(1, owned, true);
    player->setTextureOverride(0, &kept, false);
    EXPECT_EQ(player->textureOverrides()->textures[1], owned);
    delete player; // deletes the owned texture (the leak check would see it otherwise)

    // Without textures in the project there is no table.
    delete resource;
    // This layout has no texture lists, so the project has zero textures and even index 0 is out
    // of range.
    loadResource(playerLayout());
    FlitmarkScenePlayer plain(kNoOwner, resource, "scene");
    plain.setTextureOverride(0, &kept, false);
    EXPECT_EQ(plain.textureOverrides(), nullptr);
}

TEST_F(FlitmarkPlayer, PlayersOutliveTheirResourceSafely)
{
    loadResource(playerLayout());
    auto* player = new FlitmarkScenePlayer(kNoOwner, resource, "scene");
    delete resource; // the layout's bytes stay with the project the player holds
    // Without this TearDown() would delete the resource a second time.
    resource = nullptr;
    for (int i = 0; i < 5; ++i)
        player->updateScene();
    // Five updates at 10 units each: the animation data is still readable after the resource has
    // gone.
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(player->findLayer("l")->findCast("mover").get())->getWorldPosition().x, 50.0f);
    delete player;
}

// [SECTION] Screen operations

TEST_F(FlitmarkPlayer, InOutAnimationsHoldLoopAndClose)
{
    loadResource(playerLayout());
    FlitmarkScenePlayer player(kNoOwner, resource, "scene");
    LayerHandle handle = player.findLayer("l");
    // Taken before the next line, because the constructor empties the handle it is given; the
    // layer itself lives on.
    Layer* l = handle.get();
    // With the other three arguments null the object still runs animations 1, 2 and 3 of the layer
    // as in, loop and out.
    FlitmarkInOutAnim anim(handle, nullptr, nullptr, nullptr);
    EXPECT_FALSE(handle) << "the handle is taken over";
    EXPECT_TRUE(l->isHidden());
    EXPECT_EQ(l->getCurrentAnimationId(), 2) << "the loop was started while the layer was shown";

    anim.play(3);
    EXPECT_FALSE(l->isHidden());
    EXPECT_EQ(l->getCurrentAnimationId(), 1);
    std::vector<int> ids;
    // The limit of 30 keeps a layer that never hides from hanging the test. A normal run is much
    // shorter: about 10 frames of in, 3 of the loop and 5 of out.
    for (int frame = 0; frame < 30 && !l->isHidden(); ++frame) {
        // The player advances the layer first and step() then reacts to the frame reached, so the
        // id recorded is the one after any switch.
        player.updateScene();
        anim.step();
        ids.push_back(l->getCurrentAnimationId());
    }
    EXPECT_TRUE(l->isHidden()) << "hidden once out ends";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 3) << "three updates of the loop";
    EXPECT_EQ(ids.back(), 3);

    anim.play(-1);
    // Far longer than the 10 frames of "in", so the loop has gone round many times and has not
    // been left by itself.
    for (int frame = 0; frame < 60; ++frame) {
        player.updateScene();
        anim.step();
    }
    EXPECT_EQ(l->getCurrentAnimationId(), 2) << "a negative hold loops until closed";
    anim.close(false);
    EXPECT_EQ(l->getCurrentAnimationId(), 3);
    // The argument decides how it closes: false starts the out animation and leaves the layer to
    // hide when that ends, true hides it immediately even though out has just begun.
    anim.close(true);
    EXPECT_TRUE(l->isHidden());

    LayerHandle other = player.findLayer("m");
    FlitmarkInOutAnim plain(other, nullptr, nullptr, nullptr);
    plain.play(0);
    EXPECT_FALSE(plain.layer()->isHidden());
    plain.close(false);
    EXPECT_TRUE(plain.layer()->isHidden()) << "without an out animation the layer hides at once";
}

TEST_F(FlitmarkPlayer, LayerOrderAlphaAndHitTests)
{
    loadResource(playerLayout());
    FlitmarkScenePlayer player(kNoOwner, resource, "scene");
    Scene* s = player.scene();
    LayerHandle n = player.findLayer("n");
    // Moves the layer instead of adding it, which is why the count is still 3 at the end. An index
    // beyond the last place, such as 99 below, puts the layer last.
    flitSetLayerIndex(n, 0);
    EXPECT_EQ(s->layersBegin().get(), n.get());
    flitSetLayerIndex(n, 99);
    auto last = s->layersBegin();
    last.index = s->layerCount() - 1;
    EXPECT_EQ(last.get(), n.get());
    EXPECT_EQ(s->layerCount(), 3u);

    LayerHandle l = player.findLayer("l");
    CastHandle pic = flitFindCast(l, "pic");
    CastHandle kid = flitFindCast(l, "kid2");
    kid->setColor(0x10FFFFFF);
    // "pic" starts opaque, so setting 0xFF changes nothing and returns before the children are
    // touched. Only a real change, like 0x40 next, is passed on to "kid1" and "kid2", replacing
    // their own alpha and keeping their colour.
    flitSetCastAlpha(pic, 0xFF);
    EXPECT_EQ(kid->getColor(), 0x10FFFFFFu) << "the cast had the alpha already: its children are left";
    flitSetCastAlpha(pic, 0x40);
    EXPECT_EQ(pic->getColor(), 0x40FFFFFFu);
    EXPECT_EQ(kid->getColor(), 0x40FFFFFFu);
    EXPECT_EQ(flitFindCast(l, "kid1")->getColor(), 0x40FFFFFFu);

    // "pic": 100 × 60 at (500, 300).
    const float edge[2] = {550.0f, 330.0f}, outside[2] = {550.5f, 300.0f};
    EXPECT_EQ(flitHitTestCast(pic, edge), 1);
    EXPECT_EQ(flitHitTestCast(pic, outside), 0);
    EXPECT_EQ(flitHitTestCast(kid, edge), 0) << "not an image cast";
    pic->setHidden(1);
    EXPECT_EQ(flitHitTestCast(pic, edge), 0);
    pic->setHidden(0);

    float topLeft[2] = {0, 0}, size[2] = {0, 0};
    ASSERT_TRUE(flitGetCastBounds(pic, topLeft, size));
    EXPECT_FLOAT_EQ(topLeft[0], 450.0f);
    // World y grows upwards here, so the top edge is 300 + 30 = 330 and not 270.
    EXPECT_FLOAT_EQ(topLeft[1], 330.0f);
    EXPECT_FLOAT_EQ(size[0], 100.0f);
    EXPECT_FALSE(flitGetCastBounds(kid, topLeft, size));

    const float position[2] = {10, 20}, scale[2] = {3, 4};
    // "pic" is a root cast, so the position set on it is also its world position.
    flitSetCastTransform(pic, position, scale);
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(pic.get())->getWorldPosition().y, 20.0f);
    EXPECT_FLOAT_EQ(static_cast<Cast2D*>(pic.get())->getScale().x, 3.0f);
}

TEST_F(FlitmarkPlayer, ProjectAndPlayerLoadFromAnArchivePath)
{
    fileSystemInit();
    TempAssetRoot root;
    Formats::NarcWriter narc;
    narc.add(swif::writeSwif(playerLayout()));
    root.write("ui/sample.narc", narc.build());
    {
        FlitmarkPrjScene unit;
        unit.loadFromPath(kNoOwner, "scene", "ui/sample.narc", 0, -1);
        ASSERT_NE(unit.player(), nullptr);
        EXPECT_NE(unit.player()->scene(), nullptr);
        EXPECT_EQ(unit.player()->layer, 120);
        EXPECT_FALSE(unit.player()->isHidden());
        // A failed load does not keep the earlier player: the unit is left with none, so callers
        // have to check player() after each load.
        unit.loadFromPath(kNoOwner, "scene", "ui/missing.narc", 0, -1);
        EXPECT_EQ(unit.player(), nullptr);
    }
    fileSystemTerm();
}

} // namespace

} // namespace flitmark_scene_player_test
