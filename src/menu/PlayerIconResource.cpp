/*
 * Fills a table of icon textures in two stages. A request starts reading one archive for each
 * wanted size, and update waits until none of them is busy, then creates the textures and closes
 * the archives. Textures stay in their slots until releaseIcon or the destructor deletes them.
 */
#include "menu/PlayerIconResource.h"

#include <cstdio>
#include <cstring>

#include "graphic/ResTex.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"

namespace {

constexpr int kIconTextureKind = 3;
constexpr const char* kSizeNames[PlayerIconResource::kSizes] = {"LL", "M", "S", "SS"};
// The part of each kind this resource is asked for by.
constexpr PlayerIconResource::Part kKindPart[PlayerIconResource::kKinds] = {
    PlayerIconResource::kPicture, PlayerIconResource::kFrame, PlayerIconResource::kBackground};

} // namespace

// The kind is mapped to its archive part first, because the two are numbered differently: kind 0
// is part 1, with 156 icons from member 30.
int PlayerIconResource::iconCount(int kind) { return kind >= 0 && kind < kKinds ? kPartCount[kKindPart[kind]] : 0; }
int PlayerIconResource::iconBase(int kind) { return kind >= 0 && kind < kKinds ? kPartBase[kKindPart[kind]] : 0; }
const char* PlayerIconResource::sizeName(int size) { return size >= 0 && size < kSizes ? kSizeNames[size] : ""; }

void PlayerIconResource::archivePath(int size, char out[32])
{
    std::snprintf(out, 32, "common/playericon_%s.narc", sizeName(size));
}

PlayerIconResource::PlayerIconResource(TaskBase* parent) : TaskBase(0, parent)
{
    // The array has no initialiser, and closeArchives relies on this value to know which handles
    // are open.
    for (uint32_t& handle : archives) handle = kArchiveHandleNone;
}

PlayerIconResource::~PlayerIconResource()
{
    for (auto& kind : icons)
        for (auto& size : kind)
            for (ResTex*& icon : size) {
                delete icon;
                icon = nullptr;
            }
    memFree(request_);
    request_ = nullptr;
    closeArchives();
}

void PlayerIconResource::request(const uint8_t triple[3], int32_t sizeMask)
{
    memFree(request_);
    request_ = static_cast<uint8_t*>(memAlloc(3, 32, 4, 0));
    requestCount = 0;
    if (request_) {
        std::memcpy(request_, triple, 3);
        requestCount = 1;
    }
    for (int size = 0; size < kSizes; ++size) {
        // Each bit selects the size of that index, so a mask of 5 reads "LL" and "S".
        if (!(sizeMask & (1 << size))) continue;
        char path[32];
        archivePath(size, path);
        archives[size] = fileLoadArchiveAsync(path, 0, false, false);
    }
    loading = 1;
}

void PlayerIconResource::update()
{
    if (loading != 1) return;
    // One busy archive puts off the whole load until a later frame.
    for (uint32_t handle : archives)
        if (handle != kArchiveHandleNone && fileIsArchiveBusy(handle)) return;
    if (request_) {
        for (int32_t i = 0; i < requestCount; ++i) {
            const uint8_t* triple = request_ + 3 * i;
            // A triple is stored as picture, background, frame, hence the kind order 0, 2, 1.
            loadIcon(0, triple[0]);
            loadIcon(2, triple[1]);
            loadIcon(1, triple[2]);
        }
    } else {
        for (int kind = 0; kind < kKinds; ++kind)
            for (int index = 0; index < iconCount(kind); ++index) loadIcon(kind, index);
    }
    closeArchives();
    loading = 0;
}

void PlayerIconResource::loadIcon(int kind, int index)
{
    if (index < 0 || index >= iconCount(kind)) return;
    for (int size = 0; size < kSizes; ++size) {
        // A filled slot is skipped, so asking for the same icon again neither reloads nor leaks
        // its texture.
        if (archives[size] == kArchiveHandleNone || icons[kind][size][index]) continue;
        // The index counts within the kind: frame 4 is member 186 + 4 = 190.
        icons[kind][size][index] =
            ResTex::ResTexFromArchive(this, archives[size], iconBase(kind) + index, kIconTextureKind);
    }
}

void PlayerIconResource::closeArchives()
{
    for (uint32_t& handle : archives) {
        if (handle == kArchiveHandleNone) continue;
        fileCloseArchive(handle);
        handle = kArchiveHandleNone;
    }
}

void PlayerIconResource::releaseIcon(int32_t kind, int32_t size, uint8_t index)
{
    // The index is unsigned, so only its upper bound needs a test.
    if (kind < 0 || kind >= kKinds || size < 0 || size >= kSizes || index >= iconCount(kind)) return;
    delete icons[kind][size][index];
    // Emptying the slot lets a later request load the icon again.
    icons[kind][size][index] = nullptr;
}
