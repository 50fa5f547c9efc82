#pragma once

#include <cstdint>

class CommonPopupOwnerMenuTask;
class FlitmarkScenePlayer;
class PopupController;
class ResFlitmarkProject;
class TaskBase;

// The common popups of the online, ranking and replay screens and the main menu, built by
// popup id (0-46): each id names a popup kind (its class and layout archive) and a message
// code, which names the popup's text in the network popup text table.

// What each popup kind builds.
enum PopupKind : int32_t {
    kPopupKindNone = 0,
    kPopupKindBusy = 1,
    kPopupKindWaitingLogo = 2,
    kPopupKindAlert = 3,
    kPopupKindCheckOnline = 4,
    kPopupKindCheckOnline2 = 5,
    kPopupKindCheckMenu = 7,
    kPopupKindCheckMenu2 = 8,
    kPopupKindConfirmOnline = 9,
    kPopupKindConfirmMenu = 10,
    kPopupKindProfile = 11,
};

constexpr int32_t kPopupCommonIds = 47;

// The popup of an id, closed and hidden, its resources and text under the owner; null for
// an id outside 0-46, for id 10, and when its layout cannot be loaded.
PopupController* popupCreateCommon(int32_t id, TaskBase* owner);
// Kind and message code of an id; nothing is written for id 10 or an id outside the table.
void popupLookupCommon(int32_t* kind, int32_t* messageCode, int32_t id);
// The layout archive of a popup kind; null for a kind that builds nothing.
const char* popupKindArchive(int32_t kind);
// A player of the project's start scene under the owner, on draw layer 19.
FlitmarkScenePlayer* popupCreateScenePlayer(TaskBase* owner, ResFlitmarkProject* project);
