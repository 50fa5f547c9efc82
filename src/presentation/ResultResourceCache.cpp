/*
 * Holds the records that the result windows are built from, in one global cache filled ahead of
 * time. resultPreloadCharacter() fills picture and layout slots and queues the text files;
 * resultLayoutProject() and resultCharacterPicture() later build from a slot when it is ready and
 * otherwise open the archive on the spot, so a missed preload costs time but not the window. Slots
 * stay filled across uses until resultWindowsRelease(), apart from the pictures, which endless
 * play replaces. Nothing is locked, so all calls have to come from one thread.
 */
#include "presentation/ResultResourceCache.h"

#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "runtime/FileArchive.h"
#include "runtime/RefPtr.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/ResDat.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

namespace {

constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
constexpr const char* kPictureArchive = "nubi/result/result_01_chara_tex/result_01_chara_tex.narc";
constexpr const char* kDialogueArchive = "nubi/result/result_01/result_01.narc";
constexpr const char* kSetArchive = "nubi/result/result_03/result_03.narc";
constexpr const char* kLeagueArchive = "nubi/result/result_04/result_04.narc";
constexpr const char* kSingleArchive = "nubi/result/result_05/result_05.narc";
constexpr const char* kNormalArchive = "nubi/result/result_02/result_02.narc";
constexpr const char* kDialogueFont = "vost/text/win_dialogue/vs_win_F1Japanese.narc";
constexpr const char* kDialogueTable = "vost/text/win_dialogue/vs_winJapanese.mtx";

// Indexed by character id, giving the entry inside the picture archive: character 0 is read from
// entry 3. The two numbers differ, so an id must not be used as an entry directly.
constexpr int kPictureEntries[24] = {3, 2, 15, 7, 23, 19, 20, 12, 5, 8, 17, 13, 24, 1, 11, 14, 6, 25, 9, 22, 4, 18, 10, 0};

// State 0 is a slot whose read gave nothing, 1 a read still running in the background, 2 a loaded
// record. The archive handle is held only for state 1, because the read needs its archive open
// until it has finished.
struct ResultResourceSlot {
    int state = 0;
    int kind = 0;
    uint8_t variant = 0;
    RefPtr<ResDat> resource;
    uint32_t archive = kNoArchive;
    uint16_t entry = 0;
};

// Layout slots: dialogue 0/1, point display 0/1, set display 0/1.
constexpr int kLayoutSlots = 6;

struct Cache {
    ResultResourceSlot* characters[24] = {};
    ResultResourceSlot* layouts[kLayoutSlots] = {};
    // The winner dialogue's font and text table, queued to be read ahead: each slot only
    // records that its file was queued (and holds it until the windows are released).
    uint32_t textFiles[2] = {kNoArchive, kNoArchive};
    bool textQueued[2] = {};
};

Cache cache;
int synchronousOpens = 0;

// Counts attempts, so an archive that fails to open is counted too.
uint32_t openNow(const char* path)
{
    ++synchronousOpens;
    return fileOpenArchive(path, 0, true);
}

// Clears the caller's handle as well, which makes a second call on the same handle do nothing.
void closeArchive(uint32_t& handle)
{
    if (handle != kNoArchive) fileCloseArchive(handle);
    handle = kNoArchive;
}

// Takes the pointer by reference so that the cache place becomes null and the next preload fills
// it again.
void releaseSlot(ResultResourceSlot*& slot)
{
    if (!slot) return;
    closeArchive(slot->archive);
    delete slot;
    slot = nullptr;
}

// Packs the kinds, which have a gap at 6 and 7, into the six places: 2 and 3 give 0 and 1, 4 and 5
// give 2 and 3, 8 and 9 give 4 and 5. Other kinds give -1, which must be checked before indexing.
int layoutIndex(int kind)
{
    switch (kind) {
    case 2: case 3: return kind - 2;
    case 4: case 5: return kind - 2;
    case 8: case 9: return kind - 4;
    default: return -1;
    }
}

bool slotReady(const ResultResourceSlot* slot)
{
    if (!slot || !slot->resource || !slot->resource->data) return false;
    if (slot->state == 2) return true;
    // A queued read counts once its archive has delivered it.
    return slot->state == 1 && (slot->archive == kNoArchive || !fileIsArchiveBusy(slot->archive));
}

// Fills the pair of slots for `kind` and `kind + 1` from entries 0 and 1 of one archive. An
// existing slot is kept whatever its variant, and also when its entry gave no record; it is not
// read again before a release, and resultLayoutProject() goes to the archive instead.
void fillLayout(int kind, uint8_t variant, const char* path)
{
    ResultResourceSlot*& first = cache.layouts[layoutIndex(kind)];
    ResultResourceSlot*& second = cache.layouts[layoutIndex(kind + 1)];
    if (first && second) return;
    uint32_t archive = openNow(path);
    for (int k = 0; k < 2; ++k) {
        ResultResourceSlot*& slot = k == 0 ? first : second;
        if (slot) continue;
        slot = new ResultResourceSlot;
        if (!slot) continue;
        slot->kind = kind + k;
        slot->variant = variant;
        slot->entry = static_cast<uint16_t>(k);
        if (archive == kNoArchive) continue;
        if (ResDat* record = resDatGetEntry(archive, static_cast<uint16_t>(k))) {
            slot->resource.assign(record);
            slot->state = 2;
        }
    }
    closeArchive(archive);
}

} // namespace

int characterPictureEntry(int character) { return character >= 0 && character < 24 ? kPictureEntries[character] : -1; }

void resultPreloadCharacter(int character, const ResultPreloadContext& context)
{
    // No character, no preload: not even the layouts and texts are read.
    if (character == -1) return;
    if (character >= 0 && character < 24) {
        // Endless play keeps one picture only.
        if (context.sceneKind == SceneKind::Endless)
            for (ResultResourceSlot*& slot : cache.characters) releaseSlot(slot);
        ResultResourceSlot*& slot = cache.characters[character];
        if (!slot && (slot = new ResultResourceSlot) != nullptr) {
            slot->kind = kResultCharacterPicture;
            slot->entry = static_cast<uint16_t>(character);
            uint32_t archive = openNow(kPictureArchive);
            const auto entry = static_cast<uint16_t>(kPictureEntries[character]);
            if (archive != kNoArchive) {
                if (context.sceneKind == SceneKind::Endless) {
                    ResDat* record = resDatGetEntryAsync(archive, entry);
                    if (record) {
                        slot->resource.assign(record);
                        slot->archive = archive;
                        slot->state = 1;
                        // The slot owns the open archive from here on; clearing the local handle
                        // keeps the closeArchive() below from closing it under the running read.
                        archive = kNoArchive;
                    }
                } else if (ResDat* record = resDatGetEntry(archive, entry)) {
                    slot->resource.assign(record);
                    slot->state = 2;
                }
            }
            closeArchive(archive);
        }
    } else {
        return;
    }
    fillLayout(kResultDialogueLayout, 0, kDialogueArchive);
    if (context.leagueMatch) fillLayout(kResultPointLayout, 2, kLeagueArchive);
    else fillLayout(kResultPointLayout, 1, context.singlePlay ? kSingleArchive : kNormalArchive);
    fillLayout(kResultSetLayout, 0, kSetArchive);
    const char* texts[2] = {kDialogueFont, kDialogueTable};
    for (int i = 0; i < 2; ++i) {
        if (cache.textQueued[i]) continue;
        cache.textFiles[i] = fileLoadArchiveAsync(texts[i], 0, false, false);
        // Set whatever handle came back, so a file is queued once per release and not again at
        // each match start.
        cache.textQueued[i] = true;
    }
}

// Has to choose the same archives and entries as resultPreloadCharacter(), including the league
// and single play choice; a difference would read ahead data that the preload does not ask for.
void resultPrefetchCharacter(int character, const ResultPreloadContext& context, ResDatPrefetch& reads)
{
    if (character < 0 || character >= 24) return;
    if (!cache.characters[character])
        reads.addMember(kPictureArchive, static_cast<uint16_t>(kPictureEntries[character]));
    const auto layout = [&](int kind, const char* path) {
        // One missing slot of a pair is enough to queue both entries.
        if (cache.layouts[layoutIndex(kind)] && cache.layouts[layoutIndex(kind + 1)]) return;
        reads.addMember(path, 0);
        reads.addMember(path, 1);
    };
    layout(kResultDialogueLayout, kDialogueArchive);
    layout(kResultPointLayout, context.leagueMatch ? kLeagueArchive : (context.singlePlay ? kSingleArchive : kNormalArchive));
    layout(kResultSetLayout, kSetArchive);
}

void resultWindowsRelease()
{
    for (ResultResourceSlot*& slot : cache.characters) releaseSlot(slot);
    for (ResultResourceSlot*& slot : cache.layouts) releaseSlot(slot);
    for (int i = 0; i < 2; ++i) {
        closeArchive(cache.textFiles[i]);
        // Cleared so that the next preload queues the text files again.
        cache.textQueued[i] = false;
    }
}

ResFlitmarkProject* resultLayoutProject(TaskBase* owner, int kind, int variant, const char* archivePath)
{
    const int a = layoutIndex(kind), b = layoutIndex(kind + 1);
    ResultResourceSlot* first = a >= 0 ? cache.layouts[a] : nullptr;
    ResultResourceSlot* second = b >= 0 ? cache.layouts[b] : nullptr;
    // The variant test matters because fillLayout() keeps old slots: with variant 1 cached, a
    // request for variant 2 fails here and is read from its own archive below.
    if (first && second && first->variant == variant && second->variant == variant && slotReady(first) && slotReady(second)) {
        ResDat* layout = first->resource.get();
        ResDat* pack = second->resource.get();
        // One more reference on each record for the project built below; the slots keep theirs, so
        // the same layout can be opened again later.
        layout->addRef();
        pack->addRef();
        closeArchive(first->archive);
        closeArchive(second->archive);
        ResFlitmarkProject* project = ResFlitmarkProject::ResFlitmarkProject2(owner, layout, pack);
        if (project && project->project()) return project;
        delete project;
        // Ready records that give no project end the request here, without a try at the archive.
        return nullptr;
    }
    if (!archivePath) return nullptr;
    uint32_t archive = openNow(archivePath);
    if (archive == kNoArchive) return nullptr;
    auto* project = new ResFlitmarkProject(owner, archive, 0, 1);
    closeArchive(archive);
    if (project && !project->project()) {
        delete project;
        project = nullptr;
    }
    return project;
}

ResTex* resultCharacterPicture(TaskBase* owner, int character)
{
    if (character < 0 || character >= 24) return nullptr;
    ResultResourceSlot* slot = cache.characters[character];
    if (slotReady(slot)) {
        // The background read is finished at this point, so its archive can go; the record itself
        // stays in the slot for the next request.
        closeArchive(slot->archive);
        slot->state = 2;
        ResTex* texture = ResTex::ResTexFromRecord(owner, slot->resource.get(), 3);
        if (texture) texture->uploadIfNeeded();
        return texture;
    }
    // Also reached while a background read is still running: the picture is then read a second
    // time at once and the slot is left as it is.
    uint32_t archive = openNow(kPictureArchive);
    if (archive == kNoArchive) return nullptr;
    ResTex* texture = ResTex::uploadedFromArchive(owner, archive, kPictureEntries[character], 3);
    closeArchive(archive);
    return texture;
}

int resultCacheSlotState(int kind, int index)
{
    const ResultResourceSlot* slot = nullptr;
    // The index counts for pictures only; a layout slot is found by its kind alone.
    if (kind == kResultCharacterPicture) slot = index >= 0 && index < 24 ? cache.characters[index] : nullptr;
    else if (layoutIndex(kind) >= 0) slot = cache.layouts[layoutIndex(kind)];
    return slot ? slot->state : 0;
}

int resultSynchronousOpens() { return synchronousOpens; }

int resultTextSlotState(int index)
{
    return index >= 0 && index < 2 && cache.textQueued[index] ? 1 : 0;
}

} // namespace Nubi::P2P
