#pragma once

#include <cstdint>

#include "runtime/TaskBase.h"

class ResTex;

// The player-icon textures of up to four sizes ("common/playericon_LL.narc", "_M", "_S",
// "_SS"), read asynchronously and kept until released. Each archive holds three kinds:
// 156 character pictures (kind 0, members 30-185), 30 frames (kind 1, members 186-215) and
// 30 backgrounds (kind 2, members 0-29).
class PlayerIconResource : public TaskBase {
public:
    static constexpr int kKinds = 3;
    static constexpr int kSizes = 4;
    static constexpr int kMaxIcons = 156;

    // Icons of a kind, and the archive member of its first icon.
    static int iconCount(int kind);
    static int iconBase(int kind);
    // "LL", "M", "S", "SS" by size bit.
    static const char* sizeName(int size);

    // Group 0 under the parent; nothing requested, every slot empty.
    explicit PlayerIconResource(TaskBase* parent);
    // Deletes the loaded textures and the request, closes open archives.
    ~PlayerIconResource() override;

    // Once the archives are read: load the requested icons and close the archives.
    void update() override;
    // Load one triple (kind 0, kind 2, kind 1 indexes) in every size of the mask; the
    // archives' reads start now.
    void request(const uint8_t triple[3], int32_t sizeMask);
    // Delete one texture (indexes and kinds out of range are ignored).
    void releaseIcon(int32_t kind, int32_t size, uint8_t index);

    uint8_t* request_ = nullptr;  // triples, memAlloc; null: every icon
    int32_t requestCount = 0;
    ResTex* icons[kKinds][kSizes][kMaxIcons] = {};
    uint32_t archives[kSizes];
    int32_t loading = 0;

private:
    void loadIcon(int kind, int index);
    void closeArchives();
};
