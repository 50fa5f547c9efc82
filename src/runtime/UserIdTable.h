#pragma once

#include "runtime/UserIdManager.h"

#include <cstdint>
#include <map>
#include <vector>

// The record kept per user and handed to listeners.
struct UserInfo {
    static constexpr int kNameUnits = 18;  // at most 17 characters and a terminator

    uint64_t userId = 0;
    char16_t name[kNameUnits] = {};
    int32_t slot = UserIdManager::kNoSlot;  // 0-3, 4 = none
    int32_t signInState = 0;
    const char16_t* networkId = nullptr;  // only while signed in with state 2
    int64_t extra = 0;
};

// Kinds of user events.
enum UserEventKind : int32_t {
    kUserEventWritten = 0,
    kUserEventLeft = 1,
    kUserEventSlotChanged = 2,
    kUserEventGotSlot = 3,
    kUserEventLostSlot = 4,
    kUserEventSignIn = 5,
    kUserEventPrimarySlot = 6,
};

// Told of every change of the user table; the record is valid only during the call.
class UserInfoEventListener {
public:
    virtual void onUserEvent(int32_t kind, const UserInfo* record) = 0;
    virtual ~UserInfoEventListener() = default;
};

// Entries of getPlayerUsers.
struct PlayerUser {
    uint64_t userId = 0;
    char16_t name[UserInfo::kNameUnits] = {};
};

// The user service's answers mirrored per user, with player slots and listeners. Made and
// owned by the input service; main thread only.
class UserIdTable {
public:
    explicit UserIdTable(UserIdManager* service) : service_(service) {}

    // Write every present user's record afresh and tell the listeners (kind 0).
    void sync();
    // Follow users leaving and arriving, slot and sign-in changes (every input poll).
    void pollSignIn();
    // The users that sit at slots 0-3, by slot.
    void getPlayerUsers(PlayerUser out[4]);
    // The user's slot; 4 when the user has no record.
    int32_t slotOfUser(uint64_t user) const;
    // The user's record, or null.
    const UserInfo* find(uint64_t user) const;
    // The user of a slot 0-3 (0 when none).
    uint64_t userAtSlot(int32_t slot) const;

    void addListener(UserInfoEventListener* listener);
    void removeListener(UserInfoEventListener* listener);

    UserIdManager* service() const { return service_; }

private:
    void send(int32_t kind, const UserInfo& record);
    // Insert or find the record of a user and write it afresh (no slot, signed out).
    UserInfo& rewrite(uint64_t user);

    UserIdManager* service_;
    std::map<uint64_t, UserInfo> users_;
    std::vector<UserInfoEventListener*> listeners_;
};

// The table while the input service holds it, else null.
extern UserIdTable* userIdTable;

// Screens that handle sign-outs themselves keep this above 0 while they are open. Until
// those screens exist nothing raises it.
extern int32_t signOutScreenCount;
// Set while the system holds the menus (the multi-player select's join notices wait then).
// Nothing sets it yet.
extern uint8_t signInHoldFlag;

// Reset the online menus' state before a signed-out player is sent back to the menus, so that
// they start afresh: the reset the lobby layer hands down (the shell sets it; nothing when
// unset).
extern void (*userIdOnlineMenuReset)();
void onlineMenuResetFlags();
