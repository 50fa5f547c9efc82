#pragma once

// One player slot of the club standby room: a panel with the member's name, character,
// hometown, rank, rating, line-quality icon, league mark, ready mark and, for five seconds
// at a time, a greeting balloon. It owns no network logic: the room fills it from the
// members' profiles, tells it the ready state and the greetings, and calls update once a
// frame. It animates layers of the room's layout: in the 2-player layout a slot has its own
// character, panel and info layers, in the 4-player layout one base layer carries them all.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/StandbyPanelParts.h"
#include "menu/SystemTextControl.h"

class FlitmarkScenePlayer;
class InternetFlitmarkExt;
class MessageManager;
class TaskBase;

class InternetClubStandByMember {
public:
    static constexpr int kTextUnits = 32;
    // Panel states.
    enum PanelState : int32_t { kInitial = 0, kOccupied = 1, kGreeting = 2, kEmpty = 3 };
    // Animation phases (0 idle).
    enum Phase : int32_t {
        kPhaseIdle = 0,
        kPhaseGreetingIn = 1,
        kPhaseGreetingOut = 2,
        kPhaseEmptying = 3,
        kPhaseEntryIn = 4,
        kPhaseFilling = 5,
        kPhaseBaseIn = 6,
    };
    static constexpr int32_t kSeGreeting = 58;

    InternetClubStandByMember(TaskBase* owner, int32_t slot);
    ~InternetClubStandByMember();
    InternetClubStandByMember(const InternetClubStandByMember&) = delete;
    InternetClubStandByMember& operator=(const InternetClubStandByMember&) = delete;

    // Take the slot's layers and casts of the room's layout (`lists` holds the room's
    // "sankauketuke", "mark_ok" and "latency_icon" lists).
    void bindLayers4p(FlitmarkScenePlayer* player, InternetFlitmarkExt* lists);
    void bindLayers2p(FlitmarkScenePlayer* player, InternetFlitmarkExt* lists);
    // Attach the name control and the three text areas to the text casts of `layer`.
    void bindTexts(const Flitmark::LayerHandle& layer, const char* nameCast, const char* hometownCast,
                   const char* rankCast, const char* ratingCast);

    void setState(int32_t state, bool immediate);
    void setReadyMark(bool shown);
    void setLeagueMarkShown(bool shown);
    void setCharacter(int32_t frame);
    void setOwnLogo(bool own);
    void setCharacterHidden(bool hidden);
    // Fill the panel: name (shown through the panel's name rule), hometown code, rank code,
    // latency (microseconds), league mark type and rating.
    void setProfile(const char16_t* name, size_t nameCapacity, int32_t hometown, int32_t rank, uint32_t latency,
                    uint8_t leagueMarkType, uint16_t rating);
    void clearProfile();
    // A phase runs or the base or greeting layer still animates.
    bool isBusy() const;
    void update();
    // The room is leaving.
    void playOut();
    void placeClubMark();

    // The latency icon's picture now (-1 hidden); tests and the gallery read it.
    int32_t latencyShown() const;

    char16_t nameText[standby::kShownNameUnits] = {};
    char16_t rankFallback[kTextUnits] = {};
    char16_t hometownFallback[kTextUnits] = {};
    char16_t ratingText[kTextUnits] = {};
    int32_t hometownCode = 0;
    int32_t rankCode = 0;
    uint32_t latency = 0;
    uint8_t leagueMarkType = 0;
    bool hasProfile = false;
    bool locked = false;
    int32_t leagueMarkStep = 0;
    bool leagueMarkWanted = false;
    bool leagueMarkShown = false;
    bool animating = false;
    bool greetingHidesTexts = false;
    bool textsDirty = false;
    bool readyShown = false;
    bool readyWanted = false;
    int32_t slot = 0;
    int32_t state = kInitial;
    int32_t shownGreeting = -1;
    bool layout4p = false;
    int32_t phase = kPhaseIdle;
    bool active = false;
    standby::BalloonTimer balloon;

    FlitmarkScenePlayer* player = nullptr;
    Flitmark::LayerHandle baseLayer, greetingLayer, entryLayer, readyLayer, leagueLayer, latencyLayer, panelLayer,
        infoLayer;
    Flitmark::CastHandle clubPosition, readyPosition, hometownCast, rankCast, ratingCast;
    MessageManager* hometownArea = nullptr;  // child tasks of the owner
    MessageManager* rankArea = nullptr;
    MessageManager* ratingArea = nullptr;
    TaskBase* owner = nullptr;
    SystemTextControl name;
    float hometownOffset[2] = {};
    float rankOffset[2] = {};
    float ratingOffset[2] = {};

private:
    void bindCommon(InternetFlitmarkExt* lists);
    void placeTexts();
    void stepReadyMark();
    void stepLeagueMark();
    void stepPhase();
    void bindReadyPosition();
    bool baseEnded() const;
    bool greetingEnded() const;
    bool infoEnded() const;
};
