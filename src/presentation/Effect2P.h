#pragma once

class ResDatPrefetch;

#include "presentation/NubiField2P.h"
#include "rules/MatchServices.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class ResFlitmarkProject;
namespace Nubi::Player { class IPlayer; }

// The match's effect dispatcher: the one object through which the rules engine and the
// match control raise every visual effect of a match. It turns player slots and cell
// positions into screen points through the players' field views and creates the effect
// task of each family. It lives as a work item of the match scene and dies with it; the
// effect tasks that outlive it check the program-wide pointer before they call back.

namespace Nubi::P2P {

class cNubi2P;
class FadeDraw;
class MadeAhead;

// The second base of the dispatcher: the match scene keeps the dispatcher through it.
class Effect2PBase {
public:
    virtual ~Effect2PBase() = default;
};

class Effect2P : public Effect::Base, public Effect2PBase {
public:
    static constexpr int kSlots = 4;
    static constexpr int kTextures = 16;
    static constexpr int kCounters = 12;
    static constexpr int kPopLimit = 128;
    static constexpr int kFragmentLimit = 251;
    // The four layout projects of the field effects.
    enum Project : int { kProjectAttack = 0, kProjectBigChain = 1, kProjectDamageField = 2, kProjectOjamaDrop = 3 };

    // The per-player counters: living pop fragments (0), the fire channels (1 to 10, lowered
    // only), living hard-garbage fragments (11), and the drop-trail serial.
    struct Counters {
        uint8_t counts[kCounters] = {};
        int32_t fallSerial = 0;
    };

    // Registers the program-wide pointer and makes the two fade overlays.
    Effect2P(cNubi2P* scene);
    // Kills the announcement tasks, clears the program-wide pointer, unlinks the work item.
    ~Effect2P() override;

    // Load the effect textures and the four layout projects from the scene's archive.
    void loadResources();
    // Queue the main-archive members loadResources reads, to be read ahead of it.
    static void prefetchResources(ResDatPrefetch& reads, const char* mainArchivePath);
    // Queue what loadResources makes (its textures and layouts), to be made ahead of it.
    static void makeAhead(MadeAhead& store, const char* mainArchivePath);

    void reset() override;
    void clearStartEffects() override;
    // Chain fonts of draw style 0 and 4, and the font that flies to the next-piece window.
    void chainFontPlain(int slot, float x, float y, int count);
    void chainFontWide(int slot, float x, float y, int count);
    void addChainFont(int slot, float x, float y, int count);
    void chainFont(int slot, float x, float y, int count, int style, int shrink) override;
    void fire(int from, int to, float x, float y, int frames, int count, int channel);
    void fireNubi(int from, int to, float x, float y, int frames, int count, int channel) override;
    void fireFromField(int from, int to, int frames, int count, int channel);
    void fireNubiFromField(int from, int to, int frames, int count, int channel) override;
    void fireForward(int from, int to, float x, float y, int frames, int count, int channel);
    void fireHit(int attacker, int target, int kind, int colour, int32_t value) override;
    void gameStart() override;
    bool isGameStartDone() override;
    void infoBoost();
    void erase(int slot, float x, float y, int size) override;
    int pop(int slot, float x, float y, int kind) override;
    void popPlain(int slot, float x, float y, int kind);
    void damageField(int slot) override;
    // Overlay 0 takes the level and layer; overlay 1 too when the slot's field view lies on
    // screen side 1 (slot -1: overlay 0 only).
    void setFade(int level, int layer, int slot);
    void fall(int slot, int kind, float x, float y, float startRow, int fadeFrames) override;
    void winFont(int slot) override;
    void loseFont(int slot) override;
    void loseByAttack(int slot, float frames) override;
    void addWinPoint(int slot) override;
    void allClearFont(int slot) override;
    void allClearFontClassic(int slot) override;
    // The all-clear font of a bonus all clear, whose trail carries the bonus to the field's
    // next-piece window (no rule raises it yet).
    void allClearFontBigRush(int slot, int bonus);
    void ojamaDrop(int slot, float x, float y) override;
    // A streak beside garbage falling at a cell position; the x offset (cells) says the side.
    void ojamaFall(int slot, float column, float row, float xOffset) override;
    // Eight garbage stamps along the bottom of the slot's field when `enable` is nonzero (the
    // third value is not read).
    void ojamaStamp(int slot, int enable, int unused);
    // A broken hard garbage blob: its eye and up to eight fragments (at most 252 living
    // fragments a player); nothing in a field view of another layout than the 2-player one.
    void hardOjamaEye(int slot, float column, float row) override;
    // The Blaze time bonus: "+N" seconds of `frames` rising with smoke from a point given as
    // an offset from the slot's field view.
    void blazeTimeAdd(int slot, float offsetX, float offsetY, int frames);
    ResTex* getEffectTexture(int index) const;
    // The five stars an all-clear font throws, children of the player task, at a screen
    // position on a view byte and draw layer.
    void allClearStar(TaskBase* player, float x, float y, uint8_t view, uint8_t layer);
    int getFallSerial(int slot) const;
    int releasePop(int slot);
    int releaseHardOjamaPart(int slot);
    int releaseFire(int slot, int channel);
    // 0 when the flag is set, else the level of overlay 0.
    uint8_t getFadeLevel(int flag) const;
    void fireNubiFromCell(Player::IPlayer* source, Player::IPlayer* target, NubiField2P* sourceView,
                          NubiField2P* targetView, float x, float y, int frames, int count, int channel);
    void fireNubiFromPoint(Player::IPlayer* source, Player::IPlayer* target, NubiField2P* sourceView,
                           NubiField2P* targetView, int frames, int count, int channel);

    // The field view of a slot (null outside 0..3 or when it died).
    NubiField2P* fieldView(int slot) const;
    // The player task of a slot (null when the slot has none).
    TaskBase* playerTask(int slot) const;
    ResFlitmarkProject* getProject(int which) const;
    const Counters& counters(int slot) const { return counters_[slot & 3]; }
    // The per-player dismiss flags of the win and lose fonts (nothing sets them in play;
    // a font of a set flag leaves).
    const uint8_t* dismissFlags() const { return dismiss_; }
    void dismissFonts(int slot)
    {
        if (validSlot(slot)) dismiss_[slot] = 1;
    }
    // Fade overlay 0 or 1 (null once it is gone).
    FadeDraw* fade(int index) const;
    cNubi2P* scene() const { return scene_; }

    // The match's speed factor (1 without a match).
    static float speedFactor();

private:
    void startTrail(bool withPiece, int from, const Vec2f* start, NubiField2P* sourceView, NubiField2P* targetView,
                    int frames, int count, int channel);
    int popWith(int slot, float x, float y, int kind, bool special);
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }

    cNubi2P* scene_;
    uint8_t dismiss_[kSlots] = {};
    ResTex* textures_[kTextures] = {};
    ResFlitmarkProject* projects_[4] = {};
    Counters counters_[kSlots];
    TaskHandle startTask_;
    TaskHandle boostTask_;
};

// The dispatcher while it lives (null otherwise).
extern Effect2P* effect2P;

} // namespace Nubi::P2P
