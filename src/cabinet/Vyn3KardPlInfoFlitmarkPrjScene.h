#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"
#include "online/CardPlayerRecord.h"

class MessageManager;
class SystemTextControl;

// The card player's profile before the play (scene "vyn3_kard_player_info"): name,
// favourite character, grades and ratings of both rules, with agree and retry buttons.
class Vyn3KardPlInfoFlitmarkPrjScene : public Vyn3EntryPrjScene {
public:
    static constexpr int32_t kChoosing = 19;
    static constexpr int32_t kAgree = 0;
    static constexpr int32_t kRetry = 1;
    // The grade names of the network text table: entry kGradeBase + grade (1-60).
    static constexpr int32_t kGradeBase = 210;
    static constexpr uint8_t kTextDrawLayer = 79;
    static constexpr const char* kFontPath = "vost/text/network/network_F0Japanese.narc";
    static constexpr const char* kTablePath = "vost/text/network/networkpopJapanese.mtx";

    ~Vyn3KardPlInfoFlitmarkPrjScene() override;
    void load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry) override;
    void unload() override;
    void update(int32_t entryState) override;

    // Show a player's profile.
    void showPlayer(const CardPlayerRecord& player);
    int32_t result() const { return result_; }
    const CardPlayerRecord& shown() const { return player_; }
    const std::u16string& classicRatingText() const { return ratingTexts_[0]; }
    const std::u16string& blazeRatingText() const { return ratingTexts_[1]; }

protected:
    void makeRecords() override;

private:
    enum Record { kPanel, kAgreeButton, kRetryButton, kPlayerWindow, kLeague, kMessageRecord, kIndexRecord };
    void setButtonPhases(int phase, const char* prefix);
    void putTexts();
    void clearTexts();

    CardPlayerRecord player_;
    std::u16string ratingTexts_[2];
    MessageManager* texts_[4] = {};
    SystemTextControl* name_ = nullptr;
    TaskBase* owner_ = nullptr;
    int32_t lastState_ = 0;
    int32_t selection_ = kAgree;
    bool decided_ = false;
    int32_t result_ = -1;
};
