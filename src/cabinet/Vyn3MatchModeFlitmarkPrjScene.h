#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"

// The entry's choice of how to play (scene "vyn3_zenkoku_tennai"): nationwide or in-shop
// versus over the network, or single play against the computer. The operator can forbid
// either versus kind; without the link server only single play is left.
class Vyn3MatchModeFlitmarkPrjScene : public Vyn3EntryPrjScene {
public:
    static constexpr uint32_t kInStore = 1u << 0;
    static constexpr uint32_t kNationwide = 1u << 1;
    static constexpr uint32_t kSingle = 1u << 2;
    static constexpr int32_t kChoosing = 21;

    Vyn3MatchModeFlitmarkPrjScene() : Vyn3EntryPrjScene(kNationwide) {}

    void update(int32_t entryState) override;

    // The link server answers: network versus can be offered.
    static bool versusAvailable();
    // How the screen asks whether network versus can be offered (versusAvailable; tests
    // script it).
    static bool (*availabilityQuery)();

protected:
    void makeRecords() override;
    void setChoicePhases(int phase, const char* prefix) override;
    uint32_t enteredSelection(uint32_t selection, bool available) const override;
    bool closesChoice(int32_t s) const override;
    int pressedRecord(uint32_t selection) const override;
    uint32_t movedSelection(uint32_t selection, uint32_t keys, bool available) const override;

private:
    enum Record { kZenkokuRecord, kTennaiRecord, kSingleRecord, kMessageRecord, kIndexRecord };
    // The operator's and the server's limits on a selection.
    uint32_t limited(uint32_t selection, bool available) const;
};
