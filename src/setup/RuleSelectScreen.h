#pragma once

#include <cstdint>

#include "menu/MainMenuBaseTask.h"

class ButtonGuide;
class FlitmarkScenePlayer;
class MessageManager;
class ResFlitmarkProject;
struct CursorTable;

// What the single-player and the multi-player select share: the two rule panels of the rule
// select layout, the logo of the highlighted rule, the hint window of a rule and the texts
// of the message and hint windows.
class RuleSelectScreen : public MainMenuBaseTask {
public:
    enum Rule : int32_t { kRuleClassic = 0, kRuleBlaze = 1 };

    RuleSelectScreen(TaskBase* parent, MessageManager* const* managers);

    // Open the hint window of a rule over the panels and remember where the cursor was.
    void openRuleHint(int32_t rule);
    // Show the logo of one rule (and hide the other's).
    void showRuleLogo(int32_t rule);

    int32_t rememberedRule = kRuleClassic;
    int32_t rememberedPrevCursor = 0;
    uint8_t hintOpen = 0;
    uint8_t messageDirty = 0;
    uint8_t hintDirty = 0;
    // The rule panels are playing a change and loop once both have ended.
    uint8_t settlePending = 0;
    float messageBoxOffset[2] = {};
    uint8_t messageBoxKnown = 0;
    float hintBoxOffset[2] = {};
    uint8_t hintBoxKnown = 0;
    int32_t styleArchive = -1;                   // the style popup's archive
    ResFlitmarkProject* styleProject = nullptr;  // owned

protected:
    static constexpr uint8_t kTextDrawLayer = 40;
    static constexpr int32_t kSeRefused = 33;
    static constexpr int32_t kSeGroupRequest = 2;
    // The two rule panels and logos, classic then Blaze.
    static const char* const kPanels[2];
    static const char* const kLogos[2];

    // The table message of a rule's name; its hint is the message after it.
    static int32_t ruleMessage(int32_t rule) { return rule == kRuleBlaze ? 46 : 44; }
    // The screen's own state and cursor while the hint window is open.
    virtual void enterHintState() = 0;

    // A two-player match of `sceneKind` on this cabinet, with the rules reset when the
    // screen is left and the draw list's depths cleared.
    static void prepareMatch(int32_t sceneKind);
    // Open the rule select layout and play its scene on draw layer `drawLayer`.
    void loadRuleScene(uint8_t drawLayer);
    // Open the style popup's archive and make its project.
    void loadStyleProject(const char* archivePath);
    // The layer names of the cursor's items, from its table.
    void nameItems(const CursorTable& table);
    // Delete the rule scene's player, its project and the style project, and close both
    // archives.
    void releaseScenes();
    // The menu sequencer's button guide bar (null without one).
    static ButtonGuide* guideBar();
    static void setLayerHidden(FlitmarkScenePlayer* player, const char* layerName, bool hidden);

    void playPanel(int32_t panel, const char* animation);
    bool layerDone(const char* layerName) const;
    // The opening of both rule panels is over: each has ended its animation or runs a looping
    // one (the panels go on to "loop_on"/"loop_off" as their "in" ends; waiting for a loop
    // to come round once more would drop every press of the first second).
    bool panelsOpened() const;
    // Once both rule panels have played their change, the cursor's panel loops "on" and the
    // one it left "off"; true when they settled on this call.
    bool settleRulePanels();
    // The cursor moved between the rule panels: its sound, the panels change, and the
    // message and the logo follow the new rule.
    void moveRulePanels();
    // Put a table message into a window's text cast while the window's animation runs
    // (`dirty` clears once it has ended); a closed window keeps no text.
    void putWindowText(uint8_t* dirty, const char* layerName, const char* castName, MessageManager* manager,
                       float* offset, uint8_t* offsetKnown, int32_t message, bool shown);
};
