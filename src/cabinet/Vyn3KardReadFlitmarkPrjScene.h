#pragma once

#include "cabinet/Vyn3EntryPrjScene.h"

#include <string>

// The entry's card reading (scene "vyn3_kard_read" with the registration window of scene
// "vyn3_kard_register" on draw layer 1): the touch-your-card hint, the registration
// question's window and the access code shown while decide is held.
class Vyn3KardReadFlitmarkPrjScene : public Vyn3EntryPrjScene {
public:
    // Groups of characters the access code is shown in.
    static constexpr size_t kCodeGroup = 4;

    ~Vyn3KardReadFlitmarkPrjScene() override;
    void load(TaskBase* owner, const char* sceneName, uint32_t archive, int layoutEntry, int packEntry) override;
    void unload() override;
    void update(int32_t entryState) override;

    // Show a code (null or empty: nothing) with a blank after every fourth character.
    void setAccessCodeText(const char* text);
    // Pattern variant of the registration window's text: 0 or 1 for a confirmation of kind
    // 2 or 1, 2 for a card the service does not know.
    void setConfirmText(int variant);
    // Close the registration window (its out animation).
    void closeRegisterWindow();
    const std::string& accessCodeText() const { return codeText_; }
    FlitmarkScenePlayer* registerPlayer() const { return register_; }

    // The code as the screen shows it: blanks between groups of four.
    static std::string groupAccessCode(const char* text);

protected:
    void makeRecords() override;

private:
    enum Record {
        kCardWaiting, kCardReading, kCardSuccess, kMessageRecord, kSlogo, kWindowHint, kIndexRecord,
        kIndexAccessCode, kCardAccessCode, kWindow,
    };
    // Close the reading screen's four: the index, the logo, the message window and the card
    // hint with `out` as the last three's out animation.
    void closeReading(const char* out);

    FlitmarkScenePlayer* register_ = nullptr;
    int32_t lastState_ = 0;
    std::string codeText_;
};
