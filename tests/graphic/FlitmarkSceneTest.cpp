/*
 * Checks how the scenes of a loaded project are looked up, fitted to the screen, ordered, edited,
 * cloned and drawn. The fixture writes a described layout to bytes, builds a project from them,
 * and the tests then work through scene and layer handles. Screen size and aspect ratio are set
 * through free functions, so they are state shared between tests: the fixture sets them before a
 * test and resets them after it. Teardown also compares the count of live allocations with zero,
 * so a forgotten reference fails the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/SwifSamples.h"

namespace flitmark_scene_test {

namespace {

using namespace Flitmark;

// Logs the scene brackets in the order they arrive. The cell callbacks store nothing, so `calls`
// does not tell whether cells were drawn in between.
class RecordingDraw : public DrawInterface {
public:
    void beginScene() override { calls.push_back("begin"); }
    void endScene() override { calls.push_back("end"); }
    void drawCell2D(const FMS_CELL2D*, uint32_t, TextureList* const*) override {}
    void drawCell3D(const FMS_CELL3D*, uint32_t, TextureList* const*) override {}
    std::vector<std::string> calls;
};

class FlitmarkScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocator = &FlitmarkTestAllocator::install();
        setAspectRatio(1.0f);
        // This is the design size of the "title" scene, so with aspect 1 that scene starts without
        // a fit.
        setScreenSize(packScreenSize(1280, 720));
    }
    void TearDown() override
    {
        // The project is a fixture member and would otherwise live on past the leak count below.
        // Handles declared in a test body are already gone here, so dropping this one must bring
        // the count to zero.
        project.release();
        EXPECT_EQ(allocator->live, 0);
        setScreenSize(0);
        setAspectRatio(1.0f);
    }
    ProjectHandle load(const swif::Layout& layout)
    {
        // The written file is stored in the fixture first, because createProject gets a bare
        // pointer and a size: a local buffer would be gone once this method returns.
        files.emplace_back(swif::writeSwif(layout));
        return createProject(files.back().bytes.data(), files.back().bytes.size(), false);
    }
    std::vector<std::string> layerNames(const Scene& scene)
    {
        std::vector<std::string> names;
        for (LayerIterator it = scene.layersBegin(); it.notEqual(scene.layersEnd()); it.next())
            names.push_back(it.get()->getName());
        return names;
    }

    FlitmarkTestAllocator* allocator = nullptr;
    std::vector<SwifFile> files;
    ProjectHandle project;
};

TEST_F(FlitmarkScene, FindSceneReturnsTheFirstOfTwoWithOneName)
{
    swif::Layout layout = richSampleLayout();
    layout.scenes[1].name = "title";
    project = load(layout);
    ASSERT_TRUE(project);
    SceneHandle found = project->findScene("title");
    EXPECT_EQ(found, SceneHandle(project->scenesBegin().get()));
    EXPECT_EQ(found->layerCount(), 3u);
    EXPECT_FALSE(project->findScene(nullptr));
}

TEST_F(FlitmarkScene, CameraAxesAreTheLookAtBasis)
{
    project = load(richSampleLayout());
    ASSERT_TRUE(project);
    // "side": eye (300, 0, 0) looking at the origin.
    const CameraBlock& side = project->findScene("title")->camera();
    // The rows are the right, up and backward axes, with minus the dot product of axis and eye in
    // the fourth column. Backward is (300, 0, 0) / 300 = (1, 0, 0), right is up × backward = (0,
    // 1, 0) × (1, 0, 0) = (0, 0, -1), and the last entry is -(1 · 300) = -300.
    const float expected[3][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, -300}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(side.axes[r][c], expected[r][c], 1e-4f) << r << "," << c;
    // The project camera: eye (0, 0, 500).
    const CameraBlock& fallback = project->findScene("result")->camera();
    EXPECT_NEAR(fallback.axes[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(fallback.axes[2][2], 1.0f, 1e-6f);
    EXPECT_NEAR(fallback.axes[2][3], -500.0f, 1e-3f);

    // A camera on its own target has no direction: unit axes, no NaNs.
    uint8_t degenerate[64] = {};
    CameraBlock block;
    buildCameraBlock(block, degenerate);
    EXPECT_EQ(block.axes[0][0], 1.0f);
    EXPECT_EQ(block.axes[1][1], 1.0f);
    EXPECT_EQ(block.axes[2][2], 1.0f);
}

TEST_F(FlitmarkScene, ScreenFitFollowsScreenSizeAndAspect)
{
    swif::Layout layout = richSampleLayout();
    layout.scenes[1].width = 0.0f; // a scene without a usable design size
    project = load(layout);
    ASSERT_TRUE(project);
    SceneHandle title = project->findScene("title"); // 1280×720
    EXPECT_FALSE(title->fit);
    EXPECT_EQ(title->fitScaleX, 1.0f);
    EXPECT_EQ(title->fitScale, 1.0f);

    // The expected x starts from width / 1280 and y from height / 720; an aspect of 2 then doubles
    // x, and one of 0.5 doubles y. The uniform scale is the geometric mean sqrt(x · y), so 640 ×
    // 720 gives sqrt(0.5 · 1).
    struct Case {
        uint32_t width, height;
        float aspect, x, y, uniform;
    } cases[] = {
        {1920, 1080, 1.0f, 1.5f, 1.5f, 1.5f},
        {1280, 720, 2.0f, 2.0f, 1.0f, std::sqrt(2.0f)},
        {1280, 720, 0.5f, 1.0f, 2.0f, std::sqrt(2.0f)},
        {640, 720, 1.0f, 0.5f, 1.0f, std::sqrt(0.5f)},
    };
    for (const Case& c : cases) {
        setScreenSize(packScreenSize(c.width, c.height));
        setAspectRatio(c.aspect);
        title->update(1.0f / 60.0f); // a layer update refreshes its scene's fit
        EXPECT_TRUE(title->fit);
        EXPECT_FLOAT_EQ(title->fitScaleX, c.x) << c.width << "x" << c.height << " a=" << c.aspect;
        EXPECT_FLOAT_EQ(title->fitScaleY, c.y);
        EXPECT_FLOAT_EQ(title->fitScale, c.uniform);
    }

    SceneHandle result = project->findScene("result");
    // Called directly because this scene is hidden by its flags, and the update of a hidden scene
    // leaves the fit alone. The screen is still 640 × 720 from the last case, not a size that
    // matches the design.
    result->updateScreenFit();
    EXPECT_EQ(result->fitScaleX, 1.0f) << "no division by a zero design width";
    EXPECT_TRUE(std::isfinite(result->fitScale));

    // A hidden scene does not update its layers, so its fit stays as it was.
    setScreenSize(packScreenSize(1280, 720));
    // Size and aspect match the design again, so an update that reached the layers would clear the
    // fit. It stays true while the scene is hidden and drops on the first update after it is
    // shown.
    setAspectRatio(1.0f);
    title->setHidden(true);
    title->update(1.0f / 60.0f);
    EXPECT_TRUE(title->fit);
    title->setHidden(false);
    title->update(1.0f / 60.0f);
    EXPECT_FALSE(title->fit);
}

TEST_F(FlitmarkScene, InsertAndRemoveLayers)
{
    project = load(richSampleLayout());
    ASSERT_TRUE(project);
    SceneHandle title = project->findScene("title");
    SceneHandle result = project->findScene("result");
    LayerHandle board = result->findLayer("board");

    LayerIterator at = title->layersBegin();
    // The layer goes in front of the iterator's position. It came from another scene, and the
    // insertion makes this one its owner.
    title->insertLayer(at, board);
    EXPECT_EQ(layerNames(*title), (std::vector<std::string>{"board", "menu", "back", "inset"}));
    ASSERT_NE(at.get(), nullptr);
    EXPECT_STREQ(at.get()->getName(), "menu") << "the iterator names the layer that was first";
    EXPECT_EQ(board->scene(), title.get());

    LayerHandle back = title->findLayer("back");
    EXPECT_TRUE(title->removeLayer(back));
    EXPECT_EQ(layerNames(*title), (std::vector<std::string>{"board", "menu", "inset"}));
    EXPECT_FALSE(title->removeLayer(back)) << "no longer in the scene";
    EXPECT_FALSE(title->removeLayer(LayerHandle()));
    // The scene has dropped its reference, so the local handle holds the last one. That lets the
    // same layer be appended again below.
    EXPECT_EQ(back->refCount(), 1) << "the handle keeps the removed layer alive";
    title->appendLayer(back);
    EXPECT_EQ(layerNames(*title).back(), "back");
    title->appendLayer(LayerHandle());
    EXPECT_EQ(title->layerCount(), 4u);
}

TEST_F(FlitmarkScene, ProjectKeepsScenesInPriorityOrder)
{
    project = load(richSampleLayout());
    ASSERT_TRUE(project);
    SceneHandle title = project->findScene("title");
    SceneHandle late = Scene::clone(title);
    // Priorities are set while the clones belong to no project, and appending then places them:
    // early (-1), title, result and tie (0), late (5). Among equal priorities the newcomer goes
    // last.
    late->priority = 5.0f;
    SceneHandle early = Scene::clone(title);
    early->priority = -1.0f;
    SceneHandle tie = Scene::clone(project->findScene("result"));
    project->appendScene(late);
    project->appendScene(early);
    project->appendScene(tie);
    std::vector<Scene*> order;
    for (SceneIterator it = project->scenesBegin(); it.notEqual(project->scenesEnd()); it.next())
        order.push_back(it.get());
    // Priority 0 for the two scenes from the file and for "tie", which keeps its place after them.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], early.get());
    EXPECT_EQ(order[1], title.get());
    EXPECT_EQ(order[3], tie.get());
    EXPECT_EQ(order[4], late.get());
    EXPECT_EQ(late->project(), project.get());

    ProjectHandle other = load(richSampleLayout());
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->removeScene(late)) << "a scene of another project";
    EXPECT_EQ(project->sceneCount(), 5u);
    EXPECT_TRUE(project->removeScene(late));
    EXPECT_EQ(late->project(), nullptr);
    EXPECT_EQ(project->sceneCount(), 4u);
    EXPECT_FALSE(project->removeScene(late));
}

TEST_F(FlitmarkScene, CloneIsIndependentAndOutlivesItsProject)
{
    project = load(richSampleLayout());
    ASSERT_TRUE(project);
    SceneHandle title = project->findScene("title");
    title->priority = 2.5f;
    SceneHandle copy = Scene::clone(title);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(Scene::clone(SceneHandle()));
    EXPECT_TRUE(copy->ownsRecord());
    EXPECT_NE(copy->record(), title->record());
    // Equal bytes at different addresses: the clone has a record of its own. It starts without a
    // project or binary data.
    EXPECT_EQ(std::memcmp(copy->record(), title->record(), rec::scene::kSize), 0);
    EXPECT_EQ(copy->project(), nullptr);
    EXPECT_EQ(copy->binaryData(), nullptr);
    EXPECT_EQ(copy->priority, 2.5f);
    EXPECT_EQ(copy->cameraIndex(), 1u);
    EXPECT_EQ(layerNames(*copy), layerNames(*title));
    LayerHandle menuCopy = copy->findLayer("menu");
    EXPECT_NE(menuCopy, title->findLayer("menu"));
    EXPECT_EQ(menuCopy->scene(), copy.get());
    EXPECT_TRUE(menuCopy->ownsRecord());

    menuCopy->setHidden(true);
    EXPECT_FALSE(title->findLayer("menu")->isHidden()) << "the clone's layers are its own";

    // The source and its project go first, to show that the copied layers and their names do not
    // lean on them. `copy` is a local and is gone before the leak count.
    title.release();
    project.release();
    EXPECT_STREQ(copy->findLayer("inset")->getName(), "inset");
}

TEST_F(FlitmarkScene, DrawBracketsTheLayersUnlessHidden)
{
    project = load(richSampleLayout());
    ASSERT_TRUE(project);
    RecordingDraw draw;
    SceneHandle title = project->findScene("title");
    title->draw(draw);
    EXPECT_EQ(draw.calls, (std::vector<std::string>{"begin", "end"}));
    draw.calls.clear();
    project->findScene("result")->draw(draw); // hidden by its flags
    EXPECT_TRUE(draw.calls.empty());
}

} // namespace

} // namespace flitmark_scene_test
