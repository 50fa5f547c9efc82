/*
 * Keeps a table of animated layer records over a loaded scene and runs the choice logic built on
 * it. load() clears the old scene and table, then has the subclass fill the table, and records are
 * addressed by the order they were added. Each frame stepRecords() comes first, then
 * updateChoice(), which opens the records on entering the choosing state, reads keys once they
 * rest and gives a result after the press. Subclasses steer it through virtual hooks for names,
 * pressed records and moves.
 */
#include "cabinet/Vyn3EntryPrjScene.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>

// The call is qualified because the subclass part is already gone when this destructor runs, so no
// override could be reached.
Vyn3EntryPrjScene::~Vyn3EntryPrjScene() { Vyn3EntryPrjScene::unload(); }

void Vyn3EntryPrjScene::load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry)
{
    unload();
    FlitmarkPrjScene::load(owner, sceneName, archive, layoutEntry, packEntry);
    if (FlitmarkScenePlayer* scenePlayer = player()) scenePlayer->layer = kDrawLayer;
    makeRecords();
}

void Vyn3EntryPrjScene::unload()
{
    for (int i = 0; i < count_; ++i) records_[i] = FlitmarkInOutAnim();
    count_ = 0;
    FlitmarkPrjScene::unload();
}

int Vyn3EntryPrjScene::addRecord(const char* layer, const char* in, const char* loop, const char* out,
                                 FlitmarkScenePlayer* from)
{
    if (count_ >= kMaxRecords) return -1;
    FlitmarkScenePlayer* source = from ? from : player();
    // A layer that is not found still takes a slot, so the indices of the records after it do not
    // shift.
    Flitmark::LayerHandle handle = source ? source->findLayer(layer) : Flitmark::LayerHandle();
    records_[count_] = FlitmarkInOutAnim(handle, in, loop, out);
    return count_++;
}

void Vyn3EntryPrjScene::addChoiceRecords(const char* first, const char* second, const char* third)
{
    addRecord(first, "in_on", "loop_on", "out_on");
    addRecord(second, "in_off", "loop_off", "out_off");
    addRecord(third, "in_off", "loop_off", "out_off");
    addRecord("message_window", nullptr, nullptr, nullptr);
    addRecord("index_guest", nullptr, nullptr, nullptr);
    lastState_ = 0;
    selection_ = firstSelection_;
    decided_ = false;
    result_ = -1;
}

void Vyn3EntryPrjScene::stepRecords()
{
    for (int i = 0; i < count_; ++i) records_[i].step();
}

void Vyn3EntryPrjScene::open(int index)
{
    if (index >= 0 && index < count_) records_[index].play(-1);
}

void Vyn3EntryPrjScene::close(int index)
{
    if (index >= 0 && index < count_) records_[index].close(false);
}

void Vyn3EntryPrjScene::openChoice(const char* inPrefix)
{
    // Both names are in place before any record opens, so the layers start with the look of the
    // current selection.
    setChoicePhases(0, inPrefix);
    setChoicePhases(1, "loop_");
    for (int i = 0; i < count_; ++i) open(i);
}

void Vyn3EntryPrjScene::closeChoice(bool leavingEntry)
{
    setChoicePhases(2, leavingEntry ? "out_" : "next_");
    for (int i = 0; i < count_; ++i) close(i);
}

void Vyn3EntryPrjScene::updateChoice(int32_t s, int32_t choosing, bool available)
{
    // A state change uses up the whole frame, so the trigger keys of that frame are not read.
    if (s != lastState_) {
        if (s == choosing) {
            selection_ = enteredSelection(selection_, available);
            // lastState_ still holds the previous state here. It is 0 after a load, so a first
            // arrival from there passes false, and coming from any other state passes true.
            openChoice(inPrefix(lastState_ != 0));
        } else {
            if (closesChoice(s)) closeChoice(s == kLeavingEntry);
            // The result lasts only until the next state change is seen here, so it must be read
            // before that. The selection is kept for a return to the choice.
            decided_ = false;
            result_ = -1;
        }
        lastState_ = s;
        return;
    }
    if (s != choosing || !isIdle()) return;
    // Reached only when the layers are idle again, so the result waits for the press animation.
    if (decided_) {
        result_ = int32_t(selection_);
        return;
    }
    const uint32_t keys = trigger();
    if (keys & kDecide) {
        const int pressed = pressedRecord(selection_);
        // A selection without a record to press ignores the key: no sound, and the choice stays
        // open.
        if (pressed < 0) return;
        // The press borrows the in phase, so open() plays it like any entrance and isIdle() tells
        // when it is over.
        record(pressed).setPhaseAnimation(0, "press");
        open(pressed);
        decided_ = true;
        soundPlaySe(kSeDecide);
        return;
    }
    const uint32_t before = selection_;
    selection_ = movedSelection(selection_, keys, available);
    if (selection_ != before) {
        setChoicePhases(1, "loop_");
        soundPlaySe(kSeCursor);
    }
}

void Vyn3EntryPrjScene::setOptionPhase(int index, int phase, const char* prefix, bool on)
{
    if (index < 0 || index >= count_) return;
    char name[32];
    std::snprintf(name, sizeof name, "%s%s", prefix, on ? "on" : "off");
    FlitmarkInOutAnim& anim = records_[index];
    anim.setPhaseAnimation(phase, name);
    // A new loop shows at once on a layer that is already looping.
    const Flitmark::LayerHandle& layer = anim.layer();
    // Looping is judged by exclusion. After a change from "loop_off" to "loop_on" the layer still
    // plays the old loop, whose id no longer matches loopId(), so the test is that it plays
    // neither the in nor the out animation.
    if (phase == 1 && layer && !layer->isHidden() && anim.loopId() >= 0 &&
        layer->getCurrentAnimationId() != anim.inId() && layer->getCurrentAnimationId() != anim.outId())
        layer->playAnimationById(static_cast<uint32_t>(anim.loopId()));
}

bool Vyn3EntryPrjScene::isIdle() const
{
    for (int i = 0; i < count_; ++i) {
        const FlitmarkInOutAnim& anim = records_[i];
        const Flitmark::LayerHandle& layer = anim.layer();
        if (!layer || layer->isHidden()) continue;
        // The loop is tested before ended(), since a repeating animation need not report an end.
        // With a hold pending, the layer counts as busy unless its animation has ended.
        if (layer->getCurrentAnimationId() == anim.loopId() && anim.holdCount() <= 0) continue;
        if (layer->ended()) continue;
        return false;
    }
    return true;
}

void Vyn3EntryPrjScene::setRootColour(const Flitmark::LayerHandle& layer, uint32_t colour)
{
    if (!layer) return;
    const Flitmark::CastHandle root = flitFindCast(layer, "root");
    if (root) root->setColor(colour);
}

uint32_t Vyn3EntryPrjScene::trigger() { return Input::inputPlayerStates[0].trigger; }

bool Vyn3EntryPrjScene::hasVisibleLayer() const
{
    for (int i = 0; i < count_; ++i) {
        const Flitmark::LayerHandle& layer = records_[i].layer();
        if (layer && !layer->isHidden()) return true;
    }
    return false;
}

Flitmark::CastHandle Vyn3EntryPrjScene::messageCast(const char* castName) const
{
    // The layer is looked up through the player, not the table, so this does not depend on which
    // records were added.
    FlitmarkScenePlayer* scenePlayer = player();
    if (!scenePlayer) return Flitmark::CastHandle();
    return flitFindCast(scenePlayer->findLayer("message_window"), castName);
}
