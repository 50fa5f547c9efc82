/*
 * Feeds arbitrary bytes to the layout reader and, when a project comes back, walks its contents so
 * that a bad offset or count shows up as a fault during the run. The entry reads the input in two
 * passes, each from a fresh buffer, and hands an accepted project to exercise, which goes scene by
 * scene and gives each layer to exerciseLayer. Results are thrown away, since reaching the data is
 * the test. The seed functions supply starting inputs, and a counter lets tests see that inputs
 * get past the reader.
 */
#include "SwifFuzzTarget.h"

#include <cstring>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Track.h"
#include "FlitmarkTestAllocator.h"
#include "SwifSamples.h"

namespace {

using namespace Flitmark;

// Discards its draw calls, so Scene::draw can run over a layout with no renderer behind it.
class NullDraw : public DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void drawCell2D(const FMS_CELL2D*, uint32_t, TextureList* const*) override {}
    void drawCell3D(const FMS_CELL3D*, uint32_t, TextureList* const*) override {}
};

// Goes up once for each accepted pass of the copy loop, so one input adds at most 2; the second
// read of a buffer is not counted.
size_t g_accepted = 0;

// Play every animation of a layer forwards and backwards, query every cast, clone it.
void exerciseLayer(Layer& layer)
{
    // A layer without an animation table has a null pointer here; the count is then taken as 0, so
    // the loop never forms an address from null.
    const uint8_t* animations = rec::ptr(layer.record(), rec::layer::kAnimations);
    const uint32_t animationCount = animations ? rec::u32(layer.record(), rec::layer::kAnimationCount) : 0;
    for (uint32_t a = 0; a < animationCount; ++a) {
        // The index is widened to size_t before the multiplication, so a large count from the file
        // does not wrap the offset at 32 bits. The other record walks below do the same.
        const uint8_t* animation = animations + static_cast<size_t>(a) * rec::animation::kSize;
        layer.playAnimationById(rec::u32(animation, rec::animation::kId));
        layer.playAnimationByName(rec::str(animation, rec::animation::kName));
        layer.getAnimationId(rec::str(animation, rec::animation::kName));
        for (int step = 0; step < 3; ++step)
            layer.update(0.25f);
        // Moves to frame 5 before the backward step so that there is something to play back
        // through, then clears the flag so that the next animation starts forwards.
        layer.reverse = true;
        layer.setFrame(5.0f);
        layer.update(1.0f / 60.0f);
        layer.reverse = false;
    }
    layer.getCurrentAnimationId();
    layer.getCurrentAnimationName();
    for (uint32_t i = 0; i < layer.castCount(); ++i) {
        Cast* cast = layer.castAt(i);
        if (!cast)
            continue;
        layer.findCast(cast->getName());
        cast->findUserData("font_type");
        cast->getEffectKind();
        cast->getTextureList(0);
        // static_cast checks nothing, so is3D has to agree with the real type of the cast.
        if (cast->is3D)
            static_cast<Cast3D*>(cast)->getWorldRotation();
        else
            static_cast<Cast2D*>(cast)->getWorldScale();
    }
    // The clone is advanced by itself, after the original has been played, to run an update on
    // copied state.
    LayerHandle copy = Layer::clone(LayerHandle(&layer));
    if (copy)
        copy->update(1.0f / 60.0f);
}

// Touch everything an accepted layout offers: names, cameras, every track of every
// animation at several times, pattern evaluation over every image crop table, clones.
void exercise(Project& project)
{
    project.getStartScene();
    project.getFrameRate();
    const TextureListTable& lists = project.textureLists();
    for (uint32_t l = 0; l < lists.count; ++l) {
        // A slot of the table can be null and is skipped; the evaluators below still get the whole
        // table.
        if (!lists.lists[l])
            continue;
        float cell[4];
        for (uint32_t t = 0; t < lists.lists[l]->getTextureCount(); ++t)
            lists.lists[l]->getCell(t, 0, cell);
        (void)rec::sameName(lists.lists[l]->getName(), "ui");
    }
    NullDraw draw;
    for (SceneIterator it = project.scenesBegin(); it.notEqual(project.scenesEnd()); it.next()) {
        Scene* scene = it.get();
        if (!scene)
            continue;
        project.findScene(scene->getName());
        scene->update(1.0f / 60.0f);
        scene->draw(draw);
        // The handle stays in scope until this scene's layers are done, so the originals are
        // played while the clone exists.
        SceneHandle copy = Scene::clone(SceneHandle(scene));
        for (LayerIterator li = scene->layersBegin(); li.notEqual(scene->layersEnd()); li.next()) {
            Layer* layer = li.get();
            if (!layer)
                continue;
            scene->findLayer(layer->getName());
            exerciseLayer(*layer);
            // From here on the raw records are walked directly, bounded by the counts they hold,
            // so tracks are evaluated whether or not playback reached them.
            const uint8_t* record = layer->record();
            const uint8_t* casts = rec::ptr(record, rec::layer::kCasts);
            const uint32_t castCount = rec::u32(record, rec::layer::kCastCount);
            for (uint32_t c = 0; c < castCount; ++c) {
                const uint8_t* cast = casts + static_cast<size_t>(c) * rec::cast::kSize;
                (void)rec::sameName(rec::str(cast, rec::cast::kName), "x");
            }
            const uint8_t* animations = rec::ptr(record, rec::layer::kAnimations);
            const uint32_t animationCount = rec::u32(record, rec::layer::kAnimationCount);
            for (uint32_t a = 0; a < animationCount; ++a) {
                const uint8_t* animation = animations + static_cast<size_t>(a) * rec::animation::kSize;
                const uint8_t* bindings = rec::ptr(animation, rec::animation::kBindings);
                for (uint32_t b = 0; b < rec::u32(animation, rec::animation::kBindingCount); ++b) {
                    const uint8_t* binding = bindings + static_cast<size_t>(b) * rec::animation::kBindingSize;
                    const uint8_t* tracks = rec::ptr(binding, rec::animation::kBindingTracks);
                    for (uint32_t t = 0; t < rec::u16(binding, rec::animation::kBindingTrackCount); ++t) {
                        const uint8_t* trackRecord = tracks + static_cast<size_t>(t) * rec::track::kSize;
                        // The times cover before the start, the start itself, a fraction between
                        // frames, a later frame and one far past any ordinary end.
                        for (float time : {-7.0f, 0.0f, 3.5f, 12.0f, 1e7f}) {
                            uint64_t out = 0;
                            evaluateTrack(time, trackRecord, &out);
                            // The second time is one frame earlier, so at 0 the step tested runs
                            // from -1 to 0.
                            isTrackActive(trackRecord, time, time - 1.0f, false);
                            for (uint32_t c = 0; c < castCount; ++c) {
                                const uint8_t* cast = casts + static_cast<size_t>(c) * rec::cast::kSize;
                                // Kind data is read as an image record below, which holds only for
                                // image casts; other kinds must be left out before that.
                                if ((rec::u32(cast, rec::cast::kFlags) & rec::cast::kKindMask) != rec::cast::kImage)
                                    continue;
                                const uint8_t* image = rec::ptr(cast, rec::cast::kKindData);
                                CellRefTable refs{rec::ptr(image, rec::image::kCrops0), rec::u16(image, rec::image::kCropCount0)};
                                uint16_t index = 0;
                                float tl[2] = {}, br[2] = {};
                                // Each track is tried as a pattern track against each image cast,
                                // whatever its property, so tracks and crop tables meet in pairs
                                // that playback might not produce.
                                evaluatePatternTrack(time, trackRecord, &index, tl, br, &refs, &lists);
                            }
                        }
                    }
                }
            }
        }
    }
}

} // namespace

// Reads one candidate layout file the way the game does; any input must be either refused
// or read without a fault.
extern "C" int swifFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // A libFuzzer program has no allocator of the game; the tests install theirs first.
    if (!getAllocator()) FlitmarkTestAllocator::install();
    // Each pass builds its own buffer, because an in-place read changes the bytes and would spoil
    // the input for the next pass. The buffer is declared before the handles, so it is destroyed
    // after them and outlives a project that points into it.
    for (bool copy : {false, true}) {
        std::vector<uint8_t> buffer(data, data + size); // the reader relocates in place
        ProjectHandle project = createProject(buffer.data(), buffer.size(), copy);
        if (project) {
            ++g_accepted;
            exercise(*project);
            // A second read of the same, now relocated, buffer.
            ProjectHandle again = createProject(buffer.data(), buffer.size(), false);
            // The first project is still alive here, so two projects made from one buffer exist at
            // once.
            if (again)
                exercise(*again);
        }
    }
    return 0;
}

size_t swifFuzzAccepted()
{
    return g_accepted;
}

std::vector<std::vector<uint8_t>> swifFuzzFindings()
{
    std::vector<std::vector<uint8_t>> findings;
    // A chunk of an unknown tag only 8 bytes long at the very end: the reader read the first
    // record offset every chunk has only when it is known, 2 bytes past the file.
    std::vector<uint8_t> shortUnknownChunk = {0x53, 0x57, 0x49, 0x46, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x06, 0x00, 0x00, 0x00};
    // 24 listed bytes and 18 zeros make 42. The exact length is the point of the case: two more
    // bytes would put the read described above inside the file.
    shortUnknownChunk.resize(shortUnknownChunk.size() + 18, 0);
    findings.push_back(shortUnknownChunk);
    return findings;
}

// Writer seeds come first and findings after them. The temporary list lives as long as the loop,
// so its elements can be moved out.
std::vector<std::vector<uint8_t>> swifFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds = swifFuzzWriterSeeds();
    for (std::vector<uint8_t>& finding : swifFuzzFindings()) seeds.push_back(std::move(finding));
    return seeds;
}

// Pairs the rich sample with a nearly empty layout of one scene, one layer, one cast and one 8 × 8
// texture, a small starting point for mutation.
std::vector<std::vector<uint8_t>> swifFuzzWriterSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(swif::writeSwif(richSampleLayout()));
    swif::Layout small;
    small.scenes.resize(1);
    small.scenes[0].name = "only";
    small.scenes[0].layers.resize(1);
    swif::Cast cast;
    cast.flags = 1;
    cast.image.crops[0] = {{0, 0, 0}};
    swif::addCast(small.scenes[0].layers[0], cast);
    small.textureLists.push_back({"l", {{"t", 8, 8, 0, {{}}}}});
    seeds.push_back(swif::writeSwif(small));

    return seeds;
}
