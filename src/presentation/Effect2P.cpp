/*
 * Turns effect calls into tasks: a call finds the slot's field view, and for fonts and trails the
 * player task too, then creates a task that runs on its own. When the view is absent or a checked
 * value is out of range, nothing is created. Textures and layout projects are shared by the
 * effects and stay null until loadResources has run. Pop chips and hard-garbage fragments are
 * counted per player as they are made and must be given back through the release functions, or the
 * limits stop new ones. The fade level and layer live in the two overlays, not in the dispatcher.
 */
#include "presentation/Effect2P.h"
#include "presentation/MadeAhead.h"

#include "runtime/ResDatPrefetch.h"

#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/AddChainFontTask.h"
#include "presentation/AllClearFontClassicTask.h"
#include "presentation/AllClearFontBigRushTask.h"
#include "presentation/AllClearFontStarTask.h"
#include "presentation/AllClearFontTask.h"
#include "presentation/BlazeTimeAddEffNumTask.h"
#include "presentation/BlazeTimeAddEffSmokeTask.h"
#include "presentation/EffectDamageField.h"
#include "presentation/EffectOjamaDrop.h"
#include "presentation/HardOjamaEyeTask.h"
#include "presentation/HardOjamaPartsTask.h"
#include "presentation/OjamaFallEffTask.h"
#include "presentation/OjamaStampEffTask.h"
#include "presentation/FadeDraw.h"
#include "presentation/FireEffectNubiTask.h"
#include "presentation/FireHitEffectNubiTask1.h"
#include "presentation/GameStartEffectTask.h"
#include "presentation/InfoBoostEffectTask.h"
#include "presentation/LoseByAttackTask.h"
#include "presentation/LoseFontTask.h"
#include "presentation/WinBase2P.h"
#include "presentation/WinBase8P.h"
#include "presentation/WinFontTask.h"
#include "presentation/NubiDashHajikeEffTask.h"
#include "presentation/NubiEraseEffTask.h"
#include "presentation/NubiFallEffDraw.h"
#include "presentation/NubiFallEffTask.h"
#include "presentation/NubiHajikeEffTask.h"
#include "presentation/cNubi2P.h"
#include "presentation/PieceCells.h"
#include "presentation/TaskChainFontTask.h"
#include "runtime/Random.h"

#include <algorithm>

// [SECTION] life and resources
// [SECTION] game end
// [SECTION] chain fonts
// [SECTION] trails and hits
// [SECTION] field effects
// [SECTION] counters and fades

namespace Nubi::P2P {

Effect2P* effect2P = nullptr;

namespace {

// Marks a scene that has no archive; loadResources then leaves its arrays as they are.
constexpr uint32_t kNoArchive = 0xFFFFFFFFu;
// The skin whose pops are animated figures.
constexpr int kFigureSkin = 13;
// The last valid kind, not a count: pop and fall accept 0 to 20 inclusive.
constexpr int kLastKind = 20;
// Trails launch on channels 0 to 7 only, although releaseFire also accepts 8 and 9.
constexpr int kChannels = 8;
constexpr int kHitColours = 6;

// The effect textures: archive member and whether the texture keeps its file image.
struct TextureEntry {
    int member;
    bool keepsImage;
};
// The position in this table is the index that getEffectTexture takes, so reordering entries
// changes what the effects draw with. Member 12 stands in two entries because two indices use the
// same archive member.
constexpr TextureEntry kTextureEntries[8] = {
    {42, false},  // chain font digits and words
    {12, false},  // erase flash and the other glows
    {12, false},
    {51, true},   // win and lose fonts
    {10, false},  // all-clear fonts and stars
    {33, false},  // time-bonus digits
    {2, false},   // trail head, ribbon and hit burst
    {1, false},   // the same for trail kind 2
};

// Layout and texture-pack members of the four effect projects.
constexpr int kProjectEntries[4][2] = {{13, 14}, {15, 16}, {17, 18}, {19, 20}};

} // namespace

// [SECTION] life and resources

Effect2P::Effect2P(cNubi2P* scene) : Base(scene), scene_(scene)
{
    // A newer dispatcher takes the pointer over from an older one that still lives; the destructor
    // allows for this.
    effect2P = this;
    // The new overlays are not stored here. The rest of the class reaches them through the
    // fadeDraws array and tests each entry for null, since an overlay can go before the dispatcher
    // does.
    new FadeDraw(scene, 0, 0);
    new FadeDraw(scene, 1, 1);
}

Effect2P::~Effect2P()
{
    clearStartEffects();
    // The overlays may have gone with the scene's work items already; those left go now.
    for (FadeDraw* fade : fadeDraws) delete fade;
    // Cleared only while it still names this object; otherwise the death of an older dispatcher
    // would hide the newer one.
    if (effect2P == this) effect2P = nullptr;
}

// Of each project only the second member, the texture pack, is queued here, while makeAhead queues
// both members of the pair.
void Effect2P::prefetchResources(ResDatPrefetch& reads, const char* mainArchivePath)
{
    for (const TextureEntry& entry : kTextureEntries) reads.addMember(mainArchivePath, static_cast<uint16_t>(entry.member));
    for (const auto& project : kProjectEntries) reads.addMember(mainArchivePath, static_cast<uint16_t>(project[1]));
}

// Walks the same tables as loadResources, with the same image flags, so a new table entry is both
// made ahead and loaded without a second list to keep in step.
void Effect2P::makeAhead(MadeAhead& store, const char* mainArchivePath)
{
    for (const TextureEntry& entry : kTextureEntries) store.queueTexture(mainArchivePath, entry.member, entry.keepsImage);
    for (const auto& project : kProjectEntries) store.queueProject(mainArchivePath, project[0], project[1]);
}

void Effect2P::loadResources()
{
    const uint32_t archive = scene_ ? scene_->mainArchive : kNoArchive;
    if (archive == kNoArchive) return;
    // Fills entries 0 to 7 of the 16 in textures_. The others stay null, so getEffectTexture(8)
    // passes its range check and still returns null.
    for (int i = 0; i < 8; ++i) {
        // A missing member leaves no texture: the effects that draw with it draw nothing.
        textures_[i] = madeAheadTexture(scene_, archive, kTextureEntries[i].member, kTextureEntries[i].keepsImage);
    }
    for (int i = 0; i < 4; ++i)
        projects_[i] = madeAheadProject(scene_, archive, kProjectEntries[i][0], kProjectEntries[i][1]);
}

float Effect2P::speedFactor() { return managerInstance ? managerInstance->getSpeedFactor() : 1.0f; }

// The cast is not checked at run time: it relies on the scene's field views being NubiField2P
// objects.
NubiField2P* Effect2P::fieldView(int slot) const
{
    return validSlot(slot) && scene_ ? static_cast<NubiField2P*>(scene_->getFieldView(slot)) : nullptr;
}

TaskBase* Effect2P::playerTask(int slot) const
{
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    return validSlot(slot) && manager ? manager->getMatchPlayer(slot) : nullptr;
}

ResFlitmarkProject* Effect2P::getProject(int which) const { return which >= 0 && which < 4 ? projects_[which] : nullptr; }

// Only the lowest bit of the index counts, so 2 gives overlay 0 and 3 gives overlay 1, and the
// array is never left.
FadeDraw* Effect2P::fade(int index) const { return fadeDraws[index & 1]; }

ResTex* Effect2P::getEffectTexture(int index) const { return index >= 0 && index < kTextures ? textures_[index] : nullptr; }

void Effect2P::allClearStar(TaskBase* player, float x, float y, uint8_t view, uint8_t layer)
{
    if (!player) return;
    AllClearFontStarTask::throwStars(player, textures_[4], x, y, view, layer);
}

// Clears the bookkeeping only: running effect tasks, the announcements and the loaded textures are
// left alone. A fragment that survives this can still give its count back later, which is why
// lower stops at zero.
void Effect2P::reset()
{
    for (Counters& c : counters_) c = Counters{};
    std::fill(std::begin(dismiss_), std::end(dismiss_), uint8_t{0});
    for (FadeDraw* fade : fadeDraws) {
        if (!fade) continue;
        fade->level = 0;
        fade->layer = FadeDraw::kStartLayer;
    }
}

// Each task is killed before its handle is reset, because the handle is the only reference the
// dispatcher keeps to it.
void Effect2P::clearStartEffects()
{
    // The announcements are tasks of their own; the handles empty themselves when they end.
    if (TaskBase* task = startTask_.get()) TaskBase::kill(task);
    if (TaskBase* task = boostTask_.get()) TaskBase::kill(task);
    startTask_.reset();
    boostTask_.reset();
}

void Effect2P::gameStart()
{
    // While the handle still holds a running announcement a second call does nothing, so two never
    // run at once.
    if (startTask_.get() || !scene_) return;
    startTask_.set(new GameStartEffectTask(scene_, this));
}

// Also true before gameStart has been called at all, so a caller that waits on it must raise the
// announcement first.
bool Effect2P::isGameStartDone() { return startTask_.get() == nullptr; }

void Effect2P::infoBoost()
{
    // Uses its own handle, so this announcement can run beside the start announcement but not
    // twice at once.
    if (boostTask_.get() || !scene_) return;
    boostTask_.set(new InfoBoostEffectTask(scene_));
}

// [SECTION] game end

void Effect2P::winFont(int slot)
{
    // The view is only tested, not handed over: the font receives the dispatcher, the player task
    // and the slot. The lose and all-clear fonts follow the same pattern.
    TaskBase* player = playerTask(slot);
    if (player && fieldView(slot)) new WinFontTask(*this, player, slot);
}

void Effect2P::loseFont(int slot)
{
    TaskBase* player = playerTask(slot);
    if (player && fieldView(slot)) new LoseFontTask(*this, player, slot);
}

void Effect2P::allClearFont(int slot)
{
    TaskBase* player = playerTask(slot);
    if (player && fieldView(slot)) new AllClearFontTask(*this, player, slot);
}

void Effect2P::allClearFontClassic(int slot)
{
    TaskBase* player = playerTask(slot);
    if (player && fieldView(slot)) new AllClearFontClassicTask(*this, player, slot);
}

// A negative bonus is passed on as 0.
void Effect2P::allClearFontBigRush(int slot, int bonus)
{
    TaskBase* player = playerTask(slot);
    if (player && fieldView(slot)) new AllClearFontBigRushTask(*this, player, slot, bonus < 0 ? 0 : bonus);
}

void Effect2P::addWinPoint(int slot)
{
    // The 2-player base is asked first and the 8-player one only when it is absent; with neither,
    // the point is not shown.
    if (winBase2P) winBase2P->addWinPoint(slot);
    else if (P8P::winBase8P) P8P::winBase8P->addWinPoint(slot);
}

void Effect2P::loseByAttack(int slot, float frames)
{
    // Built on the field view alone, so unlike the fonts it does not need a player task.
    if (NubiField2P* view = fieldView(slot)) new LoseByAttackTask(view, frames);
}

// [SECTION] chain fonts

namespace {

// Selects the task class in createChainFont. Only Field uses the shrink value, and Added uses
// neither shrink nor draw style.
enum class FontKind { Plain, Field, Added };

// Common path of the chain fonts: positionOf turns the cell into a point through the slot's view,
// the kind selects the class, and the font then gets its big-chain check and its appear state. A
// font made elsewhere would have to repeat those last two steps.
void createChainFont(Effect2P& effects, FontKind kind, int slot, float column, float row, int count, int drawStyle,
                     int shrink)
{
    NubiField2P* view = effects.fieldView(slot);
    TaskBase* player = effects.playerTask(slot);
    if (!view || !player) return;
    float x = 0.0f, y = 0.0f;
    ChainFontTask::positionOf(*view, column, row, &x, &y);
    ChainFontTask* font = nullptr;
    switch (kind) {
    case FontKind::Plain: font = new ChainFontTask(player, view, x, y, drawStyle, count); break;
    case FontKind::Field: font = new TaskChainFontTask(player, view, x, y, drawStyle, count, shrink); break;
    case FontKind::Added: font = new AddChainFontTask(player, view, x, y, count); break;
    }
    if (!font) return;
    font->checkBigChain(player, view);
    font->setState(ChainFontTask::kAppear);
}

} // namespace

// The x and y given here are a column and a row, not a screen point; the same holds for the other
// chain font calls.
void Effect2P::chainFontPlain(int slot, float x, float y, int count) { createChainFont(*this, FontKind::Plain, slot, x, y, count, 0, 0); }

void Effect2P::chainFontWide(int slot, float x, float y, int count) { createChainFont(*this, FontKind::Plain, slot, x, y, count, 4, 0); }

void Effect2P::addChainFont(int slot, float x, float y, int count) { createChainFont(*this, FontKind::Added, slot, x, y, count, 0, 0); }

void Effect2P::chainFont(int slot, float x, float y, int count, int style, int shrink)
{
    // Styles 0 and 1 share draw style 0, and styles 2, 3 and 4 become 1, 2 and 3. Draw style 4
    // cannot be reached from here, only through chainFontWide.
    static constexpr int kDrawStyles[5] = {0, 0, 1, 2, 3};
    if (style < 0 || style > 4) return;
    createChainFont(*this, FontKind::Field, slot, x, y, count, kDrawStyles[style], shrink);
}

// [SECTION] trails and hits

void Effect2P::startTrail(bool withPiece, int from, const Vec2f* start, NubiField2P* sourceView, NubiField2P* targetView,
                          int frames, int count, int channel)
{
    // Every fire call ends here. The trail belongs to the attacker's player task, and this is
    // where the channel is checked, so the callers pass it on untested.
    TaskBase* attacker = playerTask(from);
    if (!attacker || !sourceView || !targetView || channel < 0 || channel >= kChannels) return;
    // A null start means the attack leaves from the top anchor of the source field; the trail ends
    // at the top anchor of the target field in either case.
    const Vec2f from2 = start ? *start : sourceView->topAnchor;
    // Every player class answers the large-piece query with false.
    const bool largePiece = false;
    // The factor 2 needs both a piece and a large piece, so with largePiece false the scale is the
    // view's extra scale alone: 0.5 stays 0.5.
    const float scale = sourceView->getExtraScale().x * (withPiece && largePiece ? 2.0f : 1.0f);
    // Every field class reports trail kind 0.
    const int trailKind = 0;
    TailEffectTask::Launch launch = FireEffectTask::attackLaunch(
        from2.x, from2.y, targetView->topAnchor.x, targetView->topAnchor.y, frames, count, scale, channel, DrawList::defaultMode);
    launch.largePiece = largePiece;
    FireEffectTask* trail = withPiece ? new FireEffectNubiTask(attacker, from, channel, trailKind)
                                      : new FireEffectTask(attacker, from, channel, trailKind);
    if (trail) trail->start(launch);
}

void Effect2P::fire(int from, int to, float x, float y, int frames, int count, int channel)
{
    NubiField2P* source = fieldView(from);
    NubiField2P* target = fieldView(to);
    // The target's player task is only tested for existence, so nothing flies at a slot without a
    // player; the trail itself belongs to the attacker.
    if (!source || !target || !playerTask(to)) return;
    const Vec2f start = source->cellToScreen(x, y);
    startTrail(false, from, &start, source, target, frames, count, channel);
}

void Effect2P::fireFromField(int from, int to, int frames, int count, int channel)
{
    NubiField2P* source = fieldView(from);
    NubiField2P* target = fieldView(to);
    if (!source || !target || !playerTask(to)) return;
    startTrail(false, from, nullptr, source, target, frames, count, channel);
}

void Effect2P::fireForward(int from, int to, float x, float y, int frames, int count, int channel)
{
    fire(from, to, x, y, frames, count, channel);
}

// The slots are checked here because they go straight to getPlayer. Null players or views are
// turned away one step later, in fireNubiFromCell.
void Effect2P::fireNubi(int from, int to, float x, float y, int frames, int count, int channel)
{
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    if (!manager || !validSlot(from) || !validSlot(to)) return;
    fireNubiFromCell(manager->getPlayer(from), manager->getPlayer(to), fieldView(from), fieldView(to), x, y, frames,
                     count, channel);
}

void Effect2P::fireNubiFromField(int from, int to, int frames, int count, int channel)
{
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    if (!manager || !validSlot(from) || !validSlot(to)) return;
    fireNubiFromPoint(manager->getPlayer(from), manager->getPlayer(to), fieldView(from), fieldView(to), frames, count,
                      channel);
}

// The caller supplies the views itself, and the attacker's slot is read from the source player.
void Effect2P::fireNubiFromCell(Player::IPlayer* source, Player::IPlayer* target, NubiField2P* sourceView,
                                NubiField2P* targetView, float x, float y, int frames, int count, int channel)
{
    if (!source || !target || !sourceView || !targetView) return;
    const Vec2f start = sourceView->cellToScreen(x, y);
    startTrail(true, source->getSlot(), &start, sourceView, targetView, frames, count, channel);
}

void Effect2P::fireNubiFromPoint(Player::IPlayer* source, Player::IPlayer* target, NubiField2P* sourceView,
                                 NubiField2P* targetView, int frames, int count, int channel)
{
    if (!source || !target || !sourceView || !targetView) return;
    startTrail(true, source->getSlot(), nullptr, sourceView, targetView, frames, count, channel);
}

// Only the target and the colour are used. The hit appears on the target's field, and colours
// outside 0 to 5 are ignored.
void Effect2P::fireHit(int, int target, int, int colour, int32_t)
{
    NubiField2P* view = fieldView(target);
    if (!view || colour < 0 || colour >= kHitColours) return;
    new FireHitEffectNubiTask1(view, colour);
}

// [SECTION] field effects

void Effect2P::erase(int slot, float x, float y, int size)
{
    NubiField2P* view = fieldView(slot);
    if (!view) return;
    new NubiEraseEffTask(view, textures_[1], x, y, std::clamp(size, 0, NubiEraseEffTask::kMaxSize));
}

int Effect2P::pop(int slot, float x, float y, int kind) { return popWith(slot, x, y, kind, true); }

// Differs from pop only for kind 6, which gets its ordinary cell instead of the guide cell, and in
// returning no count.
void Effect2P::popPlain(int slot, float x, float y, int kind) { popWith(slot, x, y, kind, false); }

// Makes up to four fragments, one for each side at delay 0 and again at delay 2, and returns the
// player's living count. Only an invalid slot returns 0 regardless of that count.
int Effect2P::popWith(int slot, float x, float y, int kind, bool special)
{
    if (!validSlot(slot)) return 0;
    uint8_t& living = counters_[slot].counts[0];
    NubiField2P* view = fieldView(slot);
    if (!view || kind < 0 || kind > kLastKind) return living;
    const SpriteCell* cells = view->getPieceCells();
    const SpriteCell* kindCell = cellAt(cells, kPieceCellCount, colourCell(kind) + 29);
    const SpriteCell* guide = cellAt(cells, kPieceCellCount, 22);
    // Drawn once per pop, so the four garbage chips share it: with 7 they start at 7, 7, 9 and 9.
    // The other fragments ignore it.
    const int delay = static_cast<int>(randNext(10));
    const bool figures = scene_ && scene_->getSkinId() == kFigureSkin;
    static constexpr int kDelays[2] = {0, 2};
    for (int d : kDelays) {
        for (int side = 0; side < 2; ++side) {
            // Tested before each fragment, so a pop can end partway: with 127 living, one more is
            // made and the loop stops at 128.
            if (living >= kPopLimit) return living;
            TaskBase* fragment = nullptr;
            // The order decides: the figure skin overrides every kind, then a special pop of kind
            // 6 takes the guide cell, and the rest use their own cell. With no matching cell
            // nothing is made or counted.
            if (figures) {
                fragment = new NubiDashHajikeEffTask(view, slot, x, y, static_cast<float>(d), side);
            } else if (special && kind == 6 && guide) {
                // Changed on a copy, because guide points into the cell table of the view.
                SpriteCell cell = *guide;
                cell.v -= 72.0f;
                // A garbage blob raises its pop at its cell (its erase does not move it to
                // its centre as a colour blob's does): the chips start at the cell's centre.
                fragment = new NubiHajikeEffTask(view, slot, x + 0.5f, y + 0.5f, cell, static_cast<float>(delay + d), side);
            } else if (kindCell) {
                fragment = new NubiHajikeEffTask(view, slot, x, y, *kindCell, static_cast<float>(d), side);
            }
            // Only a fragment that exists is counted: its death gives the count back.
            if (fragment) ++living;
        }
    }
    return living;
}

void Effect2P::damageField(int slot)
{
    NubiField2P* view = fieldView(slot);
    Manager* manager = scene_ ? scene_->getManager() : nullptr;
    if (!view) return;
    const bool many = manager && manager->getPlayerCount() > 2;
    const Vec2f origin = view->getOrigin();
    // The point lies half the scaled width and the full scaled height from the origin: with origin
    // (10, 20), scale 1 and size 200 by 400 it is (110, 420).
    new EffectDamageField(view, many, origin.x + view->scale.x * view->size.x / 2.0f, origin.y + view->scale.y * view->size.y);
}

void Effect2P::fall(int slot, int kind, float x, float y, float startRow, int fadeFrames)
{
    NubiField2P* view = fieldView(slot);
    if (!view || kind < 0 || kind > kLastKind) return;
    // The serial is the match's frame count, so trails raised in one frame share it and the slot
    // keeps only the latest. Without a manager it is 0.
    const int32_t serial = managerInstance ? managerInstance->getFrameCount() : 0;
    counters_[slot].fallSerial = serial;
    auto* trail = new NubiFallEffTask(view, slot, serial);
    if (trail && trail->draw) trail->draw->fill(kind, x, y, startRow, fadeFrames);
}

void Effect2P::ojamaDrop(int slot, float x, float y)
{
    NubiField2P* view = fieldView(slot);
    if (!view) return;
    // Adding half a cell moves the point from the cell's corner to its centre: cell (2, 5) is
    // converted as (2.5, 5.5).
    const Vec2f p = view->cellToScreen(x + 0.5f, y + 0.5f);
    new EffectOjamaDrop(view, p.x, p.y);
}

void Effect2P::ojamaFall(int slot, float column, float row, float xOffset)
{
    NubiField2P* view = fieldView(slot);
    if (!view) return;
    new OjamaFallEffTask(view, getEffectTexture(1), column, row, xOffset);
}

void Effect2P::ojamaStamp(int slot, int enable, int)
{
    NubiField2P* view = fieldView(slot);
    if (!view || enable == 0) return;
    OjamaStampEffTask::stampField(view, getEffectTexture(1));
}

void Effect2P::hardOjamaEye(int slot, float column, float row)
{
    NubiField2P* view = fieldView(slot);
    if (!view || view->getLayoutType() != 0) return;
    new HardOjamaEyeTask(view, column, row);
    uint8_t& living = counters_[slot].counts[11];
    for (int i = 0; i < 8; ++i) {
        // Tested before each fragment, so with 251 living one more is made and the count ends at
        // 252, which still fits its byte. The eye is not counted.
        if (living > kFragmentLimit) return;
        // Only a fragment that exists is counted: its death gives the count back.
        if (new HardOjamaPartsTask(view, slot, i, column, row)) ++living;
    }
}

// [SECTION] counters and fades

void Effect2P::setFade(int level, int layer, int slot)
{
    // Clamped before narrowing, since a level of 300 would otherwise wrap to 44 instead of staying
    // at full 255.
    const uint8_t lv = static_cast<uint8_t>(std::clamp(level, 0, 255));
    const uint8_t ly = static_cast<uint8_t>(std::clamp(layer, 0, kDrawListLayers - 1));
    if (FadeDraw* fade = fadeDraws[0]) {
        fade->level = lv;
        fade->layer = ly;
    }
    // When the slot is negative or its view lies on side 0, overlay 1 keeps its former level and
    // layer; this call does not clear it.
    NubiField2P* view = slot >= 0 ? fieldView(slot) : nullptr;
    if (view && view->getScreenSide() != 0)
        if (FadeDraw* fade = fadeDraws[1]) {
            fade->level = lv;
            fade->layer = ly;
        }
}

uint8_t Effect2P::getFadeLevel(int flag) const
{
    if (flag != 0) return 0;
    return fadeDraws[0] ? fadeDraws[0]->level : 0;
}

int Effect2P::getFallSerial(int slot) const { return validSlot(slot) ? counters_[slot].fallSerial : 0; }

namespace {

// Stops at zero because a fragment may give its count back after reset has cleared it. A wrap to
// 255 would exceed both limits and block new fragments.
int lower(uint8_t& counter)
{
    if (counter != 0) --counter;
    return counter;
}

} // namespace

int Effect2P::releasePop(int slot) { return validSlot(slot) ? lower(counters_[slot].counts[0]) : 0; }

int Effect2P::releaseHardOjamaPart(int slot) { return validSlot(slot) ? lower(counters_[slot].counts[11]) : 0; }

int Effect2P::releaseFire(int slot, int channel)
{
    // Channel 0 to 9 maps to counts 1 to 10, which keeps it clear of the pop count at 0 and the
    // hard-garbage count at 11.
    if (!validSlot(slot) || channel < 0 || channel > 9) return 0;
    return lower(counters_[slot].counts[channel + 1]);
}

void Effect2P::blazeTimeAdd(int slot, float offsetX, float offsetY, int frames)
{
    NubiField2P* view = fieldView(slot);
    if (!view || !scene_) return;
    // The scene's own digit cells take precedence over the common 2-player ones; the first digit's
    // size sets the position below.
    const SpriteCell* digits = scene_->getDigitCells() ? scene_->getDigitCells() : digitCells2P();
    const Vec2f origin = view->getOrigin();
    const Vec2f extra = view->getExtraScale();
    // Half the field width plus one digit width: with scale 1, width 200, digit width 20, origin
    // 10 and no offset, x is 130.
    const float x = view->scale.x * view->size.x * 0.5f + extra.x * digits[0].width + origin.x + offsetX;
    const float y = digits[0].height * 0.5f * extra.y + origin.y + offsetY;
    // The number and its four smoke puffs hang on the scene, not on the field view, so they are
    // told the screen side.
    new BlazeTimeAddEffNumTask(scene_, view->getScreenSide(), frames, x, y, getEffectTexture(5));
    for (int i = 0; i < 4; ++i) new BlazeTimeAddEffSmokeTask(scene_, view->getScreenSide(), i, x, y, getEffectTexture(1));
}

} // namespace Nubi::P2P
