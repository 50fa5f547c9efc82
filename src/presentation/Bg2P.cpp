/*
 * Chooses, builds and records the picture behind a match. selectIndex turns a Choice into a number
 * from 0 to 255, and prepareIndex tries to build that number's table row into the holder, going to
 * the default when nothing comes of it. The number it settles on is kept in index_ and in the
 * header of the current replay record. A live instance publishes itself through bg2P, which
 * stageBackgroundShown reads.
 */
#include "presentation/Bg2P.h"

#include "graphic/Fade.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/ReplayRecord.h"
#include "runtime/ResDatPrefetch.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

Bg2P* bg2P = nullptr;

namespace {

// Archives of the built-in backgrounds by row: several rows share a picture.
constexpr const char* kArchives[Bg2P::kBuiltIn] = {
    "ingame_bg/bg_0001.narc", "ingame_bg/bg_0001.narc", "common/button.narc",     "ingame_bg/bg_0001.narc",
    "ingame_bg/bg_0002.narc", "ingame_bg/bg_0003.narc", "ingame_bg/bg_0004.narc", "ingame_bg/bg_0005.narc",
    "ingame_bg/bg_0006.narc", "ingame_bg/bg_0007.narc", "ingame_bg/bg_0008.narc", "ingame_bg/bg_0009.narc",
    "ingame_bg/bg_0010.narc", "ingame_bg/bg_0011.narc", "ingame_bg/bg_0012.narc", "ingame_bg/bg_0015.narc",
    "ingame_bg/bg_0016.narc", "ingame_bg/bg_0017.narc", "ingame_bg/bg_0018.narc", "ingame_bg/bg_0020.narc",
    "ingame_bg/bg_0021.narc", "ingame_bg/bg_0023.narc", "ingame_bg/bg_0024.narc", "ingame_bg/bg_0025.narc",
    "ingame_bg/bg_0026.narc", "ingame_bg/bg_0027.narc", "ingame_bg/bg_0028.narc", "ingame_bg/bg_0029.narc",
    "ingame_bg/bg_0030.narc", "ingame_bg/bg_0031.narc", "ingame_bg/bg_0032.narc", "ingame_bg/bg_0033.narc",
    "ingame_bg/bg_0034.narc", "ingame_bg/bg_0035.narc", "ingame_bg/bg_0036.narc", "ingame_bg/bg_0037.narc",
    "ingame_bg/bg_0038.narc", "ingame_bg/bg_0039.narc", "ingame_bg/bg_0040.narc", "ingame_bg/bg_0041.narc",
    "ingame_bg/bg_0042.narc", "ingame_bg/bg_0043.narc", "ingame_bg/bg_0044.narc", "ingame_bg/bg_0045.narc",
};

struct Table {
    LayoutDesc rows[Bg2P::kBuiltIn];
    // Filled at compile time, so the rows exist before any dynamic initialiser runs and the
    // pointers tableRow hands out stay good for the whole run.
    constexpr Table() : rows{}
    {
        for (int i = 0; i < Bg2P::kBuiltIn; ++i) {
            // Rows 34 to 38 carry their textures in the project itself.
            const int textures = i >= 34 && i <= 38 ? -1 : 1;
            rows[i] = LayoutDesc{1, kArchives[i], nullptr, 0, textures, {0, 0}, nullptr};
        }
    }
};
constexpr Table kTable;

// A random entry among the list's first (length - 5): the last five are never drawn.
int randomEntry(const Bg2P::Choice& c)
{
    if (!c.lists) return -1;
    // A list of 12 leaves 7 candidates, entries 0 to 6. With five entries or fewer nothing is
    // left, and the -1 returned becomes the default in selectIndex.
    const int usable = c.lists->backgroundCount - 5;
    if (usable <= 0) return -1;
    const uint32_t pick = c.random ? c.random(static_cast<uint16_t>(usable)) : 0;
    return c.lists->backgrounds[pick < static_cast<uint32_t>(usable) ? pick : 0];
}

} // namespace

const LayoutDesc* Bg2P::tableRow(int index) { return index >= 0 && index < kBuiltIn ? &kTable.rows[index] : nullptr; }

void Bg2P::prefetch(ResDatPrefetch& reads, int index)
{
    const LayoutDesc* row = tableRow(index);
    if (!row || !row->archive) return;
    if (row->projectEntry >= 0) reads.addMember(row->archive, static_cast<uint16_t>(row->projectEntry));
    if (row->textureEntry >= 0) reads.addMember(row->archive, static_cast<uint16_t>(row->textureEntry));
}

int Bg2P::selectIndex(const Choice& c)
{
    int result = -1;
    // Tested first, so a network match or a roster scene shows the default whatever replay or
    // decoration the choice carries.
    if (c.matchKind == MatchKind::Network || c.sceneKind == SceneKind::Roster) {
        result = kDefault;
    } else if (c.matchKind == MatchKind::Replay) {
        // A replay's background is outside data: one no table knows shows the default.
        result = c.hasReplay && c.replayBackground >= 0 && c.replayBackground <= kLastDownloadable ? c.replayBackground
                                                                                                    : kDefault;
    } else {
        if (c.hasDecoration) {
            if (!c.randomBackground) result = c.decorationBackground;
            else if (c.perMatchBackground >= 0) result = c.perMatchBackground;
            else result = randomEntry(c);
        }
        // Comes after the decoration and replaces its result, even a fixed or per-match one;
        // without a usable list this too ends in the default.
        if (c.sceneKind == SceneKind::Endless && !c.singlePlay) result = randomEntry(c);
    }
    // The limit is 255, not the table's size: a decoration's 60 passes here and becomes the
    // default only when prepareIndex fails to build it.
    if (result < 0 || result > 255) result = kDefault;
    return result;
}

Bg2P::Bg2P(TaskBase* scene) : TaskBase(2, scene)
{
    decoBuildChoiceLists(&lists_, nullptr);
    bg2P = this;
}

Bg2P::~Bg2P()
{
    releaseLayouts();
    // A newer background may already have taken the pointer, and destroying the older one must not
    // clear it.
    if (bg2P == this) bg2P = nullptr;
}

bool Bg2P::build(int index)
{
    holder_.release();
    holder_.ready = 0;
    if (index >= 0 && index < kBuiltIn) {
        // The background drawn with the menu's button sheet stands on a white screen.
        if (index == 2) gfxSetClearColor555(0, 0x7FFF);
        holder_.createFromFiles(this, 0, &kTable.rows[index]);
        return holder_.scenePlayer != nullptr;
    }
    // Downloadable backgrounds (44 to 143) need content this cabinet cannot confirm: none.
    return false;
}

void Bg2P::prepare(const Choice& choice)
{
    prepareIndex(choice.sceneKind == SceneKind::AttractDemo ? kDefault : selectIndex(choice));
}

void Bg2P::prepareIndex(int index)
{
    if (!build(index)) {
        index = kDefault;
        build(index);
    }
    index_ = index;
    // By now the index is within 0 to 43, so the cast to a byte loses nothing. A request for 100
    // is stored as 3, the fallback, not as the number asked for.
    if (Replay::Record* record = Replay::Record::instance())
        record->getHeader().backgroundIndex = static_cast<uint8_t>(index);
}

void Bg2P::releaseLayouts() { holder_.release(); }

// The order matters: the flags may be read only once the pointer is known to be set and to name a
// valid task.
bool stageBackgroundShown() { return bg2P && TaskBase::isValid(bg2P) && (bg2P->flags & TaskBase::kFlagKilled) == 0; }

} // namespace Nubi::P2P
