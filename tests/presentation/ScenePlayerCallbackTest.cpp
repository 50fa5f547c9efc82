// The scene player that calls listeners when a watched layer's animation ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/ResFlitmarkProject.h"
#include "presentation/FlitmarkScenePlayerCallbackable.h"
#include "runtime/Memory.h"
#include "runtime/ResDat.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/OwnedResDat.h"
#include "support/SwifSamples.h"

namespace scene_player_callback_test {
namespace {

// Scene "s": layers "a" ("in" of 4 frames, "loop" of 2 frames looping) and "b" ("in" of 4).
swif::Layout twoLayers()
{
    swif::Layout layout;
    swif::Scene scene;
    scene.name = "s";
    for (const char* name : {"a", "b"}) {
        swif::Layer layer;
        layer.name = name;
        swif::addCast(layer, swifCast("c", 1));
        swif::Animation in;
        in.name = "in";
        in.id = 1;
        in.endFrame = 4;
        swif::Animation loop;
        loop.name = "loop";
        loop.id = 2;
        loop.endFrame = 2;
        loop.loop = true;
        layer.animations = {in, loop};
        scene.layers.push_back(layer);
    }
    layout.scenes = {scene};
    return layout;
}

// A listener that logs "<identifier><layer name>" per call and may act from inside it.
struct Listener : FlitmarkMotionCallback::CallbackListenerBase {
    // One entry per call, each closed by a space, so a comparison checks both the number of calls
    // and their order: identifier 7 on layer "a" adds "7a ".
    std::string log;
    // Must be set before either removal option is used; a listener that only logs leaves it null.
    FlitmarkScenePlayerCallbackable* player = nullptr;
    bool removeSelf = false;
    // Goes together with otherLayer: the removal needs the layer's name as well as the listener
    // registered on it.
    Listener* removeOther = nullptr;
    const char* otherLayer = nullptr;
    void onMotionCallback(uint32_t identifier, Flitmark::LayerHandle layer) override
    {
        // Logged before any removal, so a call that takes out its own entry still shows.
        log += std::to_string(identifier) + layer->getName() + " ";
        if (removeSelf) {
            // The removal gets a copy, so whatever it does to its handle leaves the parameter
            // alone.
            Flitmark::LayerHandle mine = layer;
            player->removeWatch(mine, this);
        }
        if (removeOther) {
            Flitmark::LayerHandle other = player->findLayer(otherLayer);
            player->removeWatch(other, removeOther);
        }
    }
};

class ScenePlayerCallback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the project and the player are made, so the live count that TearDown
        // checks can cover them.
        allocator = &FlitmarkTestAllocator::install();
        Flitmark::setAspectRatio(1.0f);
        Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
        resDatSystemInit();
        resource = ResFlitmarkProject::ResFlitmarkProject2(nullptr, ownedResDat(swif::writeSwif(twoLayers())), nullptr);
        // The name must match the scene that twoLayers builds.
        player = new FlitmarkScenePlayerCallbackable(nullptr, resource, "s");
        // A fatal failure here skips the test body, but TearDown still runs and frees what was
        // made.
        ASSERT_NE(player->scene(), nullptr);
        // The tests count their updates from this start, so "in" is at its beginning on both
        // layers when a test registers its watches.
        player->playAnimationAllByName("in", true);
    }
    void TearDown() override
    {
        // The player goes before the project it was built on, and the count is read once both are
        // gone.
        delete player;
        delete resource;
        EXPECT_EQ(allocator->live, 0);
        resDatSystemTerm();
    }
    void watch(uint32_t id, const char* layer, Listener* l, bool everyFrame = false)
    {
        // Registering empties this handle, so a test that needs the layer afterwards has to look
        // it up again.
        Flitmark::LayerHandle h = player->findLayer(layer);
        player->addWatch(id, h, l, everyFrame);
        EXPECT_FALSE(h) << "the caller's handle is taken";
    }
    // Updates until the 4-frame "in" has ended (the 4th update at a frame step of 1).
    void updates(int n)
    {
        for (int i = 0; i < n; ++i) player->updateScene();
    }
    FlitmarkTestAllocator* allocator = nullptr;
    ResFlitmarkProject* resource = nullptr;
    FlitmarkScenePlayerCallbackable* player = nullptr;
};

TEST_F(ScenePlayerCallback, OneCallPerEndAndAgainAfterARestart)
{
    Listener l;
    watch(7, "a", &l);
    updates(3);
    EXPECT_EQ(l.log, "") << "still running";
    updates(1);
    EXPECT_EQ(l.log, "7a ") << "ends on the 4th frame";
    updates(5);
    EXPECT_EQ(l.log, "7a ") << "an ended animation calls once";
    // No new watch is added: the entry from the first run calls again once the restarted animation
    // ends.
    player->findLayer("a")->playAnimationByName("in");
    updates(4);
    EXPECT_EQ(l.log, "7a 7a ");
}

TEST_F(ScenePlayerCallback, EveryFrameEntriesCallWhileRunningAndOnceAtTheEnd)
{
    Listener l;
    watch(1, "a", &l, true);
    // Updates 1 to 3 call while running, the 4th calls for the end, and the 5th and 6th add
    // nothing.
    updates(6);
    EXPECT_EQ(l.log, "1a 1a 1a 1a ") << "three running updates, then the end";
}

TEST_F(ScenePlayerCallback, ReRegisteringKeepsTheFirstIdentifierAndTheNewestListener)
{
    Listener first, second;
    watch(1, "a", &first);
    // The second registration on the layer replaces the listener inside the existing entry, so the
    // call goes to `second` but carries identifier 1, not 2.
    watch(2, "a", &second);
    EXPECT_EQ(player->watchCount(), 1);
    updates(4);
    EXPECT_EQ(first.log, "");
    EXPECT_EQ(second.log, "1a ");
}

TEST_F(ScenePlayerCallback, RemovalNeedsTheRegisteredListener)
{
    Listener owner, stranger;
    watch(1, "a", &owner);
    Flitmark::LayerHandle h = player->findLayer("a");
    player->removeWatch(h, &stranger);
    EXPECT_EQ(player->watchCount(), 1);
    // Looked up afresh, as the handle may not have survived the refused removal.
    h = player->findLayer("a");
    player->removeWatch(h, &owner);
    EXPECT_EQ(player->watchCount(), 0);
    // Enough updates to reach the end of "in", so an empty log shows that the entry is really
    // gone.
    updates(4);
    EXPECT_EQ(owner.log, "");
}

TEST_F(ScenePlayerCallback, ListenersMayRemoveEntriesDuringTheWalk)
{
    // Both layers end on the same update: a's listener removes itself and b's entry, which
    // was next in the walk; b must not be called, and nothing freed is touched.
    Listener la, lb;
    la.player = player;
    la.removeSelf = true;
    la.removeOther = &lb;
    la.otherLayer = "b";
    // Registered before b, so a's call comes first and can remove b's entry ahead of its turn.
    watch(1, "a", &la);
    watch(2, "b", &lb);
    updates(4);
    EXPECT_EQ(la.log, "1a ");
    EXPECT_EQ(lb.log, "");
    EXPECT_EQ(player->watchCount(), 0);
}

TEST_F(ScenePlayerCallback, PausedLayersAndDeadListenersAreSkipped)
{
    Listener kept;
    watch(1, "a", &kept);
    {
        // The inner block ends this listener's life while its entry is still registered.
        Listener gone;
        watch(2, "b", &gone);
    }
    player->findLayer("a")->paused = true;
    // Twice the length of "in": b reaches its end with its listener already destroyed, while a
    // stays paused throughout.
    updates(8);
    EXPECT_EQ(kept.log, "") << "a paused layer is not read";
    EXPECT_EQ(player->watchCount(), 2) << "the dead listener's entry stays, calling nobody";
    player->findLayer("a")->paused = false;
    // The watch made before the pause still works, and calls once within the four updates after it
    // is lifted.
    updates(4);
    EXPECT_EQ(kept.log, "1a ");
}

} // namespace
} // namespace scene_player_callback_test
