#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"
#include "menu/InternetMyIconListener.h"
#include "online/CardPlayerRecord.h"
#include "runtime/TaskBase.h"

class InternetMyIconTask;
class MessageManager;
class SystemTextControl;

// The card player's profile before the play (scene "vyn3_kard_player_info"): name, player
// icon, favourite character, grades and ratings of both rules, with agree and retry buttons.
// The icon's three parts are drawn by the layout's icon casts, whose placeholder textures
// the composer's textures replace as they load.
class Vyn3KardPlInfoFlitmarkPrjScene : public Vyn3EntryPrjScene, public InternetMyIconListener {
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
    // A part of the player's icon has loaded: it takes its placeholder's place and shows.
    void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) override;

    // Show a player's profile.
    void showPlayer(const CardPlayerRecord& player);
    int32_t result() const { return result_; }
    const CardPlayerRecord& shown() const { return player_; }
    const std::u16string& classicRatingText() const { return ratingTexts_[0]; }
    const std::u16string& blazeRatingText() const { return ratingTexts_[1]; }
    InternetMyIconTask* iconTask() const;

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
    // The icon task, a child of the owner (emptied when the owner ends first).
    TaskHandle icons_;
    // The project's placeholder texture of each part (-1 when the layout has none).
    int iconTextures_[3] = {-1, -1, -1};
    TaskBase* owner_ = nullptr;
    int32_t lastState_ = 0;
    int32_t selection_ = kAgree;
    bool decided_ = false;
    int32_t result_ = -1;
};
