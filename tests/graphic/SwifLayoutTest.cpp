/*
 * Checks that createProject turns SWIF layout bytes into a project whose scenes, layers, cameras
 * and texture lists can be read, and that it refuses damaged bytes with an empty handle. Sample
 * bytes come from a hand-written array or from swif::writeSwif. Reading in place turns file
 * offsets into addresses inside the caller's buffer and sets a flag in the relocation table, so a
 * test that needs unread bytes takes its copy before the call. Passing true as the last argument
 * builds the project over a copy of the chunk instead. The fixture counts live allocator blocks
 * around each test, so handles have to be gone before TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Scene.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/SwifSamples.h"

namespace swif_layout_test {

namespace {

using namespace Flitmark;

// Expands to a comma-separated byte list for an array initialiser, low byte first: LE16(276),
// which is 0x114, gives 0x14, 0x01. The argument is evaluated more than once, so pass constants
// without side effects.
#define LE16(v) uint8_t((v) & 0xff), uint8_t(((v) >> 8) & 0xff)
#define LE32(v) LE16((v) & 0xffff), LE16(((v) >> 16) & 0xffff)
// The upper four bytes are fixed at zero, so the value must fit in 32 bits. That is enough here,
// where 64-bit fields hold null or an offset into a 276-byte file.
#define LE64(v) LE32(v), 0, 0, 0, 0
#define ZERO4 0, 0, 0, 0
#define ZERO8 ZERO4, ZERO4

// A whole layout file written out by hand: one scene "title" (1280×720, no layers, no
// cameras of its own) on the project camera "cam". 276 bytes.
const uint8_t kHandMadeLayout[] = {
    // 0: header
    'S', 'W', 'I', 'F',
    LE32(16),          // rest of the header after these 8 bytes: the first chunk is at 24
    LE32(1),           // one chunk
    ZERO8,             // not read
    LE32(248),         // relocation table offset
    // 24: "SWPR" chunk
    'S', 'W', 'P', 'R',
    LE32(216),         // chunk size: the chunk ends at 24 + 8 + 216 = 248
    LE32(16),          // project record at chunk + 16 = 40
    ZERO4,             // not read
    // 40: project record
    ZERO8,             // 0x00 not read
    LE16(1),           // 0x08 scene count
    LE16(0),           // 0x0a start scene
    LE16(0),           // 0x0c texture list count
    LE16(0),           // 0x0e not read
    LE64(160),         // 0x10 scene records at 160 (relocated)
    ZERO8, ZERO8,      // 0x18 not read
    // 0x28 (file 80): the project camera, 64 bytes
    LE64(232),         // name "cam" at 232 (relocated)
    LE32(7),           // id
    ZERO4, ZERO4,      // eye x, y
    LE32(0x42c80000),  // eye z = 100.0
    ZERO4, ZERO4, ZERO4, // target 0, 0, 0
    LE32(0x2000),      // field of view: an eighth of a turn
    LE32(0x3f800000),  // near 1.0
    LE32(0x447a0000),  // far 1000.0
    ZERO8, ZERO8,      // not read; kept pointer (none)
    ZERO8,             // 0x68 not read
    LE32(0x41f00000),  // 0x70 frame rate 30.0
    ZERO4,             // padding to 160
    // 160: scene record, 72 bytes
    LE64(236),         // name "title" at 236 (relocated)
    LE32(5),           // id
    LE32(0),           // flags
    LE32(0),           // layer count
    ZERO4,             // padding
    LE64(0),           // layer records: none
    LE16(0),           // kept
    LE16(0),           // camera index
    ZERO4,             // padding
    LE64(0),           // camera records: none, the project camera is used
    LE32(0),           // camera count
    LE32(0x44a00000),  // design width 1280.0
    LE32(0x44340000),  // design height 720.0
    ZERO4,             // padding
    LE64(0),           // kept pointer
    // 232: strings, then padding to 248
    'c', 'a', 'm', 0, 't', 'i', 't', 'l', 'e', 0, 0, 0, 0, 0, 0, 0,
    // 248: relocation table
    'S', 'W', 'R', 'L',
    LE32(20),          // its size after these 8 bytes
    LE32(3),           // entries
    LE32(0),           // not relocated
    LE32(56), LE32(80), LE32(160), // project scenes, camera name, scene name
};

// Describes the same content as kHandMadeLayout for the writer. Fields left unset here, such as
// the field of view (0x2000 in the array), must come out of swif's defaults with the array's
// values, or the byte comparison fails. Change the array and this function together.
swif::Layout handMadeEquivalent()
{
    swif::Layout layout;
    layout.frameRate = 30.0f;
    layout.defaultCamera.name = "cam";
    layout.defaultCamera.id = 7;
    layout.defaultCamera.eye[2] = 100.0f;
    layout.defaultCamera.nearPlane = 1.0f;
    layout.defaultCamera.farPlane = 1000.0f;
    swif::Scene scene;
    scene.name = "title";
    scene.id = 5;
    scene.width = 1280.0f;
    scene.height = 720.0f;
    layout.scenes.push_back(scene);
    return layout;
}

// Gives each test a freshly installed allocator and checks its live count afterwards. A test
// body's local handles are destroyed before TearDown runs, so a count above zero there means a
// block outlived its handles. Don't keep handles as fixture members: they would still be alive at
// the check.
class SwifLayout : public ::testing::Test {
protected:
    void SetUp() override { allocator = &FlitmarkTestAllocator::install(); }
    void TearDown() override { EXPECT_EQ(allocator->live, 0) << "every block goes back with the last handle"; }
    FlitmarkTestAllocator* allocator = nullptr;
};

TEST_F(SwifLayout, HandMadeFileReadsAndTheWriterProducesTheSameBytes)
{
    // The array is const and the read writes into its buffer, so the test works on a copy.
    std::vector<uint8_t> bytes(std::begin(kHandMadeLayout), std::end(kHandMadeLayout));
    ASSERT_EQ(bytes.size(), 276u);
    // Has to come before createProject, which replaces offsets in this buffer with addresses.
    EXPECT_EQ(swif::writeSwif(handMadeEquivalent()), bytes);

    // With false the project reads straight from `bytes`. The vector is declared first, so it is
    // destroyed after the handles that point into it.
    ProjectHandle project = createProject(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(project);
    EXPECT_FLOAT_EQ(project->getFrameRate(), 30.0f);
    EXPECT_EQ(project->getTextureListCount(), 0);
    SceneHandle scene = project->getStartScene();
    ASSERT_TRUE(scene);
    EXPECT_STREQ(scene->getName(), "title");
    EXPECT_EQ(scene->layerCount(), 0u);
    EXPECT_EQ(project->findScene("title"), scene);
    // The scene record has no cameras and index 0, so camera() falls back to the project's camera,
    // whose record begins with the name pointer.
    EXPECT_STREQ(reinterpret_cast<const char*>(rec::ptr(scene->camera().record, 0)), "cam");
    EXPECT_FLOAT_EQ(scene->camera().eye(2), 100.0f);
    // Relocated in place: pointer fields are addresses now, and the flag says so.
    EXPECT_EQ(rec::u64(bytes.data(), 56), reinterpret_cast<uintptr_t>(bytes.data()) + 160);
    // The fourth word of the table at 248, after tag, size and entry count, is the relocation
    // flag: 0 on disk, 1 once the pointers have been rewritten. The pointer checked before it sits
    // at 56, which is the project record at 40 plus 0x10.
    EXPECT_EQ(rec::u32(bytes.data(), 248 + 12), 1u);
}

TEST_F(SwifLayout, RichLayoutReadsWithEveryRecordInPlace)
{
    SwifFile file(swif::writeSwif(richSampleLayout()));
    ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->sceneCount(), 2u);
    EXPECT_EQ(project->getTextureListCount(), 2);
    EXPECT_STREQ(project->getStartScene()->getName(), "result");

    const TextureListTable& lists = project->textureLists();
    ASSERT_EQ(lists.count, 2u);
    EXPECT_STREQ(lists.lists[0]->getName(), "ui");
    EXPECT_EQ(lists.lists[0]->getTextureCount(), 2u);
    float cell[4];
    ASSERT_TRUE(lists.lists[0]->getCell(0, 1, cell));
    EXPECT_FLOAT_EQ(cell[0], 0.5f);
    EXPECT_FLOAT_EQ(cell[2], 1.0f);
    EXPECT_FALSE(lists.lists[0]->getCell(0, 2, cell)) << "the texture has two cells";
    // The list holds textures 0 and 1, so index 2 is the first one out of range.
    EXPECT_FALSE(lists.lists[0]->getCell(2, 0, cell));
    EXPECT_STREQ(rec::str(lists.lists[1]->getTexture(0), rec::texture::kName), "glyphs");

    SceneHandle title = project->findScene("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->cameraIndex(), 1u);
    EXPECT_STREQ(rec::str(title->camera().record, 0), "side");
    EXPECT_EQ(title->layerCount(), 3u);
    LayerHandle menu = title->findLayer("menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(rec::u32(menu->record(), rec::layer::kCastCount), 5u);
    EXPECT_TRUE(title->findLayer("back")->flags() & rec::layer::k3D);
    // The reference cast's kind data points at the "inset" layer record of the same scene.
    const uint8_t* casts = rec::ptr(menu->record(), rec::layer::kCasts);
    // The layer has five casts, so index 4 is the last. Its kind data begins with a pointer to a
    // layer record, and findLayerByRecord maps that address back to the scene's layer handle.
    const uint8_t* reference = rec::ptr(casts + 4 * rec::cast::kSize, rec::cast::kKindData);
    EXPECT_EQ(title->findLayerByRecord(rec::ptr(reference, 0)), title->findLayer("inset"));
    // User data of the root cast.
    const uint8_t* user = rec::ptr(casts, rec::cast::kUserData);
    EXPECT_EQ(rec::u32(user, 0), 2u);
    EXPECT_STREQ(rec::str(rec::ptr(user, 8), 24), "font_align_h");

    SceneHandle result = project->findScene("result");
    EXPECT_TRUE(result->isHidden());
    EXPECT_STREQ(rec::str(result->camera().record, 0), "default") << "no cameras of its own";
    EXPECT_FALSE(project->findScene("missing"));
}

TEST_F(SwifLayout, TwoProjectsFromOneBufferRelocateItOnce)
{
    SwifFile file(swif::writeSwif(richSampleLayout()));
    ProjectHandle first = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(first);
    // Snapshot taken after the first read, so it already holds addresses. A second relocation
    // would add the buffer's base to them again and show up as a difference.
    std::vector<uint8_t> relocated = file.bytes;
    ProjectHandle second = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(file.bytes, relocated) << "a relocated buffer is not relocated again";
    // Both projects read the same buffer, so the record addresses match even though the scene
    // objects differ.
    EXPECT_EQ(first->findScene("title")->record(), second->findScene("title")->record());
    EXPECT_NE(first->findScene("title"), second->findScene("title")) << "each project has its own scenes";
}

TEST_F(SwifLayout, EmptyRelocationTableOnlySetsTheFlag)
{
    swif::Layout layout;
    layout.defaultCamera.name.clear();
    SwifFile file(swif::writeSwif(layout));
    // No scenes, no texture lists, only the camera name: drop its pointer and its entry.
    size_t table = file.relocTable();
    // Table layout from its start: entry count at +8, flag at +12, first entry at +16. An entry is
    // the file offset of a pointer field, so the next line clears the field that the entry names.
    ASSERT_EQ(file.u32(table + 8), 1u);
    // The pointer has to be zeroed as well as its entry dropped: an unlisted field is not
    // relocated and would still hold a file offset where the reader expects an address or null.
    file.put64(file.u32(table + 16), 0);
    file.put32(table + 8, 0);
    std::vector<uint8_t> before = file.bytes;
    ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->sceneCount(), 0u);
    EXPECT_FALSE(project->getStartScene());
    // The low byte of the little-endian flag is the one byte the read may change.
    before[table + 12] = 1;
    EXPECT_EQ(file.bytes, before);
}

TEST_F(SwifLayout, LaterChunksAreVisitedAndTheLastTextureListsWin)
{
    swif::Layout layout = richSampleLayout();
    // A chunk with a tag the reader has no use for must be stepped over to reach the texture lists
    // behind it.
    layout.extraChunks.push_back({swif::tag("NOTE"), {1, 2, 3}});
    layout.laterTextureLists.push_back(layout.textureLists);
    layout.laterTextureLists.back()[0].name = "later";
    SwifFile file(swif::writeSwif(layout));
    ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), false);
    ASSERT_TRUE(project);
    // Two lists, not four: the later chunk replaces the earlier lists instead of adding to them.
    ASSERT_EQ(project->textureLists().count, 2u);
    EXPECT_STREQ(project->textureLists().lists[0]->getName(), "later");
}

TEST_F(SwifLayout, CopyingReadKeepsItsOwnChunkBody)
{
    SwifFile file(swif::writeSwif(richSampleLayout()));
    const uint8_t* begin = file.bytes.data();
    const uint8_t* end = begin + file.bytes.size();
    // Declared outside the inner block so that it survives the project. The handle must then keep
    // the copied chunk alive by itself.
    SceneHandle title;
    {
        ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), true);
        ASSERT_TRUE(project);
        title = project->findScene("title");
        ASSERT_TRUE(title);
        // The caller's buffer is the half-open range from begin to end, so a record address
        // outside it shows that the scene uses the copy.
        EXPECT_TRUE(title->record() < begin || title->record() >= end) << "the scene is built over the copy";
        EXPECT_STREQ(title->getName(), "title");
        // A copied record could still carry pointers into the caller's buffer, so the pointer
        // stored inside the record is checked too, not just the record's own address.
        const uint8_t* layers = rec::ptr(title->record(), rec::scene::kLayers);
        EXPECT_TRUE(layers < begin || layers >= end) << "pointers inside the chunk follow the copy";
        EXPECT_STREQ(title->findLayer("menu")->getName(), "menu");
    }
    // The scene outlives its project and still reads its records.
    EXPECT_STREQ(title->findLayer("inset")->getName(), "inset");
}

// Raises the allocator's budget by one each round, so the read fails at successively later points,
// until the in-place and the copying read both succeed in the same round. The cap of 1000 ends the
// loop if that never happens, and the check on `completed` then fails.
TEST_F(SwifLayout, FailedAllocationsNeverCrashAndLeakNothing)
{
    swif::Layout layout = richSampleLayout();
    const std::vector<uint8_t> pristine = swif::writeSwif(layout);
    int completed = 0;
    for (long budget = 0; budget < 1000 && completed < 2; ++budget) {
        completed = 0;
        for (bool copy : {false, true}) {
            // Fresh bytes for each attempt, because an earlier in-place read may have relocated
            // its buffer even when it failed later.
            std::vector<uint8_t> bytes = pristine;
            FlitmarkTestAllocator& limited = FlitmarkTestAllocator::install(budget);
            {
                ProjectHandle project = createProject(bytes.data(), bytes.size(), copy);
                if (project) {
                    SceneHandle title = project->findScene("title");
                    // A project handle alone does not count as a complete read; the scene and both
                    // layers must be found as well.
                    if (title && title->findLayer("menu") && title->findLayer("inset"))
                        ++completed;
                }
            }
            // Checked after the inner block has released the project and scene, so this also
            // covers reads that failed halfway.
            EXPECT_EQ(limited.live, 0) << budget;
        }
    }
    EXPECT_EQ(completed, 2) << "some budget is enough for the whole read";
    // Puts back an allocator without the test's budget and refreshes the pointer that TearDown
    // reads, since the loop installed others after SetUp.
    allocator = &FlitmarkTestAllocator::install();
}

// ---------------------------------------------------------------------------------------
// Refused files

struct BadCase {
    // One way to damage the sample. The lambdas capture nothing, so they convert to plain function
    // pointers and the table can stay a constant array.
    const char* what;
    void (*mutate)(SwifFile&);
    bool untouched; // refused before anything is written
};

// Mutations run on unread bytes, where pointer fields still hold file offsets. A nested call such
// as f.u64(f.u64(x) + 48) therefore follows two pointers by plain offset arithmetic. Header fields
// used here are the rest size at 4, the chunk count at 8 and the relocation table offset at 20.
// Set `untouched` to true for damage found by the container checks, and to false for damage found
// once the pointers are relocated.
const BadCase kBadCases[] = {
    {"bad magic", [](SwifFile& f) { f.bytes[0] = 'X'; }, true},
    {"header cut short", [](SwifFile& f) { f.bytes.resize(20); }, true},
    {"header rest too small", [](SwifFile& f) { f.put32(4, 8); }, true},
    {"header rest past the end", [](SwifFile& f) { f.put32(4, 0x7fffffff); }, true},
    {"chunk count past the end", [](SwifFile& f) { f.put32(8, 50); }, true},
    {"chunk size past the end", [](SwifFile& f) { f.put32(f.chunk(swif::tag("SWPR")) + 4, 0x10000000); }, true},
    {"project record outside its chunk",
     [](SwifFile& f) { f.put32(f.chunk(swif::tag("SWPR")) + 8, f.u32(f.chunk(swif::tag("SWPR")) + 4)); }, true},
    {"texture list records outside their chunk", [](SwifFile& f) { f.put32(f.chunk(swif::tag("SWTL")) + 12, 1000); }, true},
    {"relocation table past the end", [](SwifFile& f) { f.put32(20, static_cast<uint32_t>(f.bytes.size())); }, true},
    {"relocation entries past the end", [](SwifFile& f) { f.put32(f.relocTable() + 8, 0x40000000); }, true},
    {"file cut inside the relocation table", [](SwifFile& f) { f.bytes.pop_back(); f.bytes.pop_back(); }, true},
    {"misaligned entry", [](SwifFile& f) { f.put32(f.relocTable() + 16, f.u32(f.relocTable() + 16) + 4); }, true},
    {"entry outside the file", [](SwifFile& f) { f.put32(f.relocTable() + 16, static_cast<uint32_t>(f.bytes.size())); }, true},
    {"entry target outside the file",
     [](SwifFile& f) { f.put64(f.u32(f.relocTable() + 16), f.bytes.size()); }, true},
    {"entry listed twice", [](SwifFile& f) { f.put32(f.relocTable() + 20, f.u32(f.relocTable() + 16)); }, true},
    {"entry over the header", [](SwifFile& f) { f.put32(f.relocTable() + 16, 8); }, true},
    {"entry over a chunk header", [](SwifFile& f) { f.put32(f.relocTable() + 16, static_cast<uint32_t>(f.chunk(swif::tag("SWPR")))); }, true},
    {"entry over the relocation table", [](SwifFile& f) { f.put32(f.relocTable() + 16, static_cast<uint32_t>(f.relocTable() + 8)); }, true},
    {"relocated flag found on disk", [](SwifFile& f) { f.put32(f.relocTable() + 12, 1); }, true},
    // Found by the record walk, after relocation.
    {"scene count past the records", [](SwifFile& f) { f.put16(f.project() + 0x08, 2000); }, false},
    {"start scene out of range", [](SwifFile& f) { f.put16(f.project() + 0x0a, 2); }, false},
    {"texture list count differs from the chunk", [](SwifFile& f) { f.put16(f.project() + 0x0c, 3); }, false},
    {"camera index out of range", [](SwifFile& f) { f.put16(f.scene(0) + 0x22, 2); }, false},
    {"layer count past the records", [](SwifFile& f) { f.put32(f.scene(0) + 0x10, 1u << 30); }, false},
    {"initial animation out of range", [](SwifFile& f) { f.put32(f.layer(0, 0) + 0x38, 2); }, false},
    {"cast child out of range", [](SwifFile& f) { f.put16(f.cast(0, 0, 0) + 24, 5); }, false},
    {"cast index below -1", [](SwifFile& f) { f.put16(f.cast(0, 0, 0) + 26, 0xfff0); }, false},
    {"cast sibling cycle", [](SwifFile& f) { f.put16(f.cast(0, 0, 4) + 26, 0); }, false},
    {"cast child cycle", [](SwifFile& f) { f.put16(f.cast(0, 0, 3) + 24, 2); }, false},
    {"anchor outside the slice grid", [](SwifFile& f) { f.put32(f.cast(0, 0, 3) + 12, 10u << 19); }, false},
    {"reference cast showing its own layer",
     [](SwifFile& f) { f.put64(f.u64(f.cast(0, 0, 4) + 16), f.layer(0, 0)); }, false},
    {"crop table naming a missing texture",
     [](SwifFile& f) { f.put16(f.u64(f.u64(f.cast(0, 0, 1) + 16) + 48) + 2, 9); }, false},
    {"crop naming a missing cell",
     [](SwifFile& f) { f.put16(f.u64(f.u64(f.cast(0, 0, 1) + 16) + 48) + 4, 2); }, false},
    {"initial crop out of range", [](SwifFile& f) { f.put16(f.u64(f.cast(0, 0, 1) + 16) + 36, 4); }, false},
    {"slice crop index out of range",
     [](SwifFile& f) { f.put16(f.u64(f.cast(0, 0, 2) + 16) + 80 + 40 * 4 + 36, 1); }, false},
    {"slice fixed columns above columns", [](SwifFile& f) { f.put16(f.u64(f.cast(0, 0, 2) + 16) + 48, 4); }, false},
    {"image effect without its data",
     [](SwifFile& f) { f.put32(f.u64(f.cast(0, 2, 0) + 16) + 72, 2); }, false},
    {"key count past the keys", [](SwifFile& f) {
         // Follows offsets from the first layer to its animation, then through two more pointers
         // to a track, whose 16-bit key count sits at +2.
         size_t animation = f.u64(f.layer(0, 0) + 0x30);
         size_t track = f.u64(f.u64(animation + 0x18) + 8);
         f.put16(track + 2, 60000);
     }, false},
    {"unlisted pointer", [](SwifFile& f) { f.put64(f.layer(0, 1) + 0x30, 16); }, false},
    {"name running past the end of the project chunk", [](SwifFile& f) {
         // End of the chunk: its start, plus 8 for tag and size, plus the size stored at +4. In
         // the hand-made file that is 24 + 8 + 216 = 248.
         size_t end = f.chunk(swif::tag("SWPR")) + 8 + f.u32(f.chunk(swif::tag("SWPR")) + 4);
         // Overwrites the terminator and padding behind the last string. In the hand-made file
         // this would be bytes 240 to 247, which include the zero ending "title" at 241.
         std::memset(f.bytes.data() + end - 8, 'A', 8);
     }, false},
    {"name without terminator", [](SwifFile& f) {
         // Taken before the insert, so it is the offset at which the eight new bytes begin. The
         // scene's name, the first field of its record, is pointed there, and the file ends before
         // a zero turns up.
         size_t tail = f.bytes.size();
         f.bytes.insert(f.bytes.end(), 8, 'A');
         f.put64(f.scene(0), tail);
     }, false},
};

TEST_F(SwifLayout, BadFilesGiveAnEmptyHandleAndNeverCrash)
{
    const std::vector<uint8_t> pristine = swif::writeSwif(richSampleLayout());
    {
        std::vector<uint8_t> good = pristine;
        // Guards the table below: if the plain sample were refused, the damaged ones would be
        // refused too and prove nothing. It uses its own copy because the read relocates it.
        ASSERT_TRUE(createProject(good.data(), good.size(), false)) << "the unmutated sample reads";
    }
    for (const BadCase& bad : kBadCases) {
        SwifFile file(pristine);
        bad.mutate(file);
        // Taken after the mutation, so the later comparison shows what the reader wrote and not
        // what the test changed.
        std::vector<uint8_t> before = file.bytes;
        // Both modes run on the same buffer. For cases found by the record walk, the copying read
        // therefore meets bytes that the in-place read has already relocated, and must refuse them
        // as well.
        for (bool copy : {false, true}) {
            ProjectHandle project = createProject(file.bytes.data(), file.bytes.size(), copy);
            EXPECT_FALSE(project) << bad.what;
        }
        if (bad.untouched) {
            EXPECT_EQ(file.bytes, before) << bad.what << ": nothing may be written before the checks pass";
        } else {
            // The container was sound, so the buffer was relocated; the record walk refused it.
            EXPECT_EQ(file.u32(file.relocTable() + 12), 1u) << bad.what;
        }
    }
    // A null buffer gives an empty handle even when the size claims 100 bytes.
    EXPECT_FALSE(createProject(nullptr, 100, false));
}

} // namespace

} // namespace swif_layout_test
