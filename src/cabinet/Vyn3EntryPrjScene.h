#pragma once

#include "graphic/FlitmarkInOutAnim.h"
#include "graphic/FlitmarkPrjScene.h"

#include <cstdint>

// What the five screens of the cabinet entry share: a layout scene of "menu/vyn3_entry.narc"
// on draw layer 80 and a small set of animated layers that the entry's state opens and
// closes. Option layers change their three animations by a prefix ("in_", "back_in_",
// "loop_", "next_", "out_") and "on" or "off" as the option is selected or not.
class Vyn3EntryPrjScene : public FlitmarkPrjScene {
public:
    static constexpr int kMaxRecords = 10;
    static constexpr uint8_t kDrawLayer = 80;
    // Input bits of the first player's trigger word.
    static constexpr uint32_t kDecide = 0x01;
    static constexpr uint32_t kCancel = 0x02;
    static constexpr uint32_t kLeftRight = 0x30;
    static constexpr uint32_t kUpDown = 0xC0;
    static constexpr int32_t kSeDecide = 72;
    static constexpr int32_t kSeCancel = 73;
    static constexpr int32_t kSeCursor = 75;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    static constexpr uint32_t kGrey = 0xFF7F7F7F;

    ~Vyn3EntryPrjScene() override;
    // The base load, the scene on draw layer 80 and the records of the subclass.
    void load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry) override;
    // The records go before the player and the project.
    void unload() override;

    // Every record hidden, resting in its loop with no hold pending, or at the end of its
    // animation.
    bool isIdle() const;
    // Some layer of the scene is shown.
    bool hasVisibleLayer() const;
    // A cast of the scene's "message_window" layer (empty when there is none).
    Flitmark::CastHandle messageCast(const char* castName) const;
    // The entry's state this frame.
    virtual void update(int32_t entryState) = 0;

    // A choice screen's chosen selection once decided, -1 before.
    int32_t result() const { return result_; }
    // A choice screen's selection: bits of its options.
    uint32_t selection() const { return selection_; }

protected:
    // The entry state that leaves the entry: a choice then goes with "out_" rather than "next_".
    static constexpr int32_t kLeavingEntry = 27;

    Vyn3EntryPrjScene() = default;
    // A choice screen whose selection starts at `firstSelection` on every load.
    explicit Vyn3EntryPrjScene(uint32_t firstSelection) : firstSelection_(firstSelection), selection_(firstSelection) {}
    // The subclass's layers, made once the scene is loaded.
    virtual void makeRecords() = 0;
    // A record of a layer of `player` (the scene's own when null) with its animations; -1 for
    // a full table. A missing layer gives a record that does nothing.
    int addRecord(const char* layer, const char* in, const char* loop, const char* out,
                  FlitmarkScenePlayer* player = nullptr);
    // The records of a three-option choice: the first option (its own "on" animations),
    // the second and third ("off"), then "message_window" and "index_guest". The choice
    // starts again: first selection, undecided, no result.
    void addChoiceRecords(const char* first, const char* second, const char* third);
    void stepRecords();
    void open(int record);
    void close(int record);
    // Phase 0 in, 1 loop, 2 out of an option layer: prefix + "on" or "off".
    void setOptionPhase(int record, int phase, const char* prefix, bool on);
    // A choice screen's option phases (0 in, 1 loop, 2 out) with this prefix; each option
    // shows "on" when chosen.
    virtual void setChoicePhases(int /*phase*/, const char* /*prefix*/) {}
    // The choice comes in: the options take `inPrefix` and then "loop_", every record opens.
    void openChoice(const char* inPrefix);
    // The choice goes: "out_" when the entry is left, else "next_", every record closes.
    void closeChoice(bool leavingEntry);
    // One frame of a choice screen in entry state `s` (after stepRecords): the choice comes in
    // when the entry enters `choosing`, goes in the states of closesChoice, and in `choosing`,
    // once idle, takes the first player's keys; a decided choice gives its result when the
    // press has played. `available`: the screen's online service answers.
    void updateChoice(int32_t s, int32_t choosing, bool available);
    // The selection as the choice comes in.
    virtual uint32_t enteredSelection(uint32_t selection, bool /*available*/) const { return selection; }
    // The prefix of the options' in animations: `returning` when the entry comes back to
    // the choice from a later state.
    virtual const char* inPrefix(bool /*returning*/) const { return "in_"; }
    // The entry states that take the choice away.
    virtual bool closesChoice(int32_t /*s*/) const { return false; }
    // The record pressed when this selection is decided; -1 when it cannot be.
    virtual int pressedRecord(uint32_t /*selection*/) const { return -1; }
    // The selection after the first player's trigger keys.
    virtual uint32_t movedSelection(uint32_t selection, uint32_t /*keys*/, bool /*available*/) const { return selection; }
    FlitmarkInOutAnim& record(int index) { return records_[index]; }
    const FlitmarkInOutAnim& record(int index) const { return records_[index]; }
    int recordCount() const { return count_; }
    // Set a root cast's colour (for a greyed option).
    static void setRootColour(const Flitmark::LayerHandle& layer, uint32_t colour);
    // The trigger word of the first player.
    static uint32_t trigger();

private:
    FlitmarkInOutAnim records_[kMaxRecords];
    int count_ = 0;
    // A choice screen's state.
    uint32_t firstSelection_ = 0;
    int32_t lastState_ = 0;
    uint32_t selection_ = 0;
    bool decided_ = false;
    int32_t result_ = -1;
};
