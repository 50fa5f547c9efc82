/*
 * Mirrors the user service into one record per user and turns differences between the two into
 * listener events. sync() writes the present users once; pollSignIn() first drops users that left,
 * then rewrites the present ones, then compares slots and sign-in states, and may end a shared
 * match. The lookups by user or slot read the stored records, so they show the state of the last
 * sync or poll, not the service's current answer.
 */
#include "runtime/UserIdTable.h"

#include "runtime/MatchSceneKind.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"

#include <algorithm>

UserIdTable* userIdTable = nullptr;
int32_t signOutScreenCount = 0;
uint8_t signInHoldFlag = 0;

namespace {

constexpr size_t kListenerRoom = 32;

// Whether the match settings describe a match that several signed-in users play together:
// an ordinary versus match, or games prepared in the roster. A user leaving one of those
// sends the players back to the menus.
bool sharedMatchIsSet()
{
    const int32_t scene = matchSceneKind();
    if (scene == SceneKind::Roster) return true;
    return scene == SceneKind::Versus && matchSettingsMatchKind() == MatchKind::Ordinary;
}

} // namespace

void (*userIdOnlineMenuReset)() = nullptr;

void onlineMenuResetFlags()
{
    if (userIdOnlineMenuReset) userIdOnlineMenuReset();
}

void UserIdTable::send(int32_t kind, const UserInfo& record)
{
    // A listener may not add or remove listeners during the call; iterate by index anyway so
    // an append cannot invalidate the walk.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]->onUserEvent(kind, &record);
}

UserInfo& UserIdTable::rewrite(uint64_t user)
{
    // Indexing inserts a record for a new user and reuses the old one otherwise.
    UserInfo& record = users_[user];
    char16_t name[UserInfo::kNameUnits] = {};
    service_->getUserName(user, name, UserInfo::kNameUnits);
    // The reset returns the slot to 4 and the state to 0, so the slot pass of pollSignIn sees a
    // user at slot 1 as newly seated and announces it again.
    record = UserInfo{};
    record.userId = user;
    std::copy(name, name + UserInfo::kNameUnits, record.name);
    record.name[UserInfo::kNameUnits - 1] = 0;
    return record;
}

void UserIdTable::sync()
{
    if (!service_) return;
    if (listeners_.capacity() < kListenerRoom) listeners_.reserve(kListenerRoom);
    uint64_t users[4] = {};
    if (service_->getUsers(users) != UserIdManager::kOk) return;
    for (uint64_t user : users) {
        if (user == 0) continue;
        send(kUserEventWritten, rewrite(user));
    }
}

void UserIdTable::pollSignIn()
{
    if (!service_) return;
    uint64_t changes[8] = {};
    service_->getUserChanges(changes);
    uint64_t primary = 0;
    service_->getPrimaryUser(&primary);

    // Users that left.
    bool slottedUserLeft = false;
    // Entries 4 to 7 are the users that left. The stored slot decides whether a lost-slot event
    // precedes the left event, and the record is erased last because the listeners are handed a
    // reference to it.
    for (int i = 4; i < 8; ++i) {
        const uint64_t user = changes[i];
        if (user == 0) continue;
        auto found = users_.find(user);
        if (found == users_.end()) continue;
        if (found->second.slot != UserIdManager::kNoSlot) {
            send(kUserEventLostSlot, found->second);
            slottedUserLeft = true;
        }
        send(kUserEventLeft, found->second);
        users_.erase(found);
    }

    // Present users are written afresh.
    for (int i = 0; i < 4; ++i) {
        if (changes[i] == 0) continue;
        send(kUserEventWritten, rewrite(changes[i]));
    }

    // Slots and sign-in states.
    uint64_t lost[4] = {};
    // Gained and lost slots are collected here and sent after the loop, when every record holds
    // its new slot; a listener calling userAtSlot then gets no half-updated answer.
    uint64_t got[4] = {};
    int lostCount = 0;
    int gotCount = 0;
    bool primarySlotChanged = false;
    for (auto& [user, record] : users_) {
        const int32_t slot = service_->getUserSlot(user);
        if (slot != record.slot) {
            const int32_t old = record.slot;
            record.slot = slot;
            send(kUserEventSlotChanged, record);
            // Slot 0 is tested first, as leaving it also raises the primary event: 0 to 4 gives
            // lost and primary, 0 to 2 primary alone, 4 to 1 got, 1 to 4 lost, and 1 to 2 just the
            // slot change already sent.
            if (old == 0) {
                primarySlotChanged = true;
                if (slot == UserIdManager::kNoSlot && lostCount < 4) lost[lostCount++] = user;
            } else if (old == UserIdManager::kNoSlot) {
                if (gotCount < 4) got[gotCount++] = user;
            } else if (slot == UserIdManager::kNoSlot && lostCount < 4) {
                lost[lostCount++] = user;
            }
        }
        const int32_t state = service_->getSignInState(user);
        if (state != record.signInState) {
            record.signInState = state;
            // Dropped on each state change, so a user leaving state 2, or whose lookup fails,
            // keeps no stale id.
            record.networkId = nullptr;
            if (state == 2) {
                const char16_t* networkId = nullptr;
                if (service_->getNetworkId(user, &networkId) == UserIdManager::kOk) record.networkId = networkId;
            }
            send(kUserEventSignIn, record);
        }
        // Passes a copy, so a failed call cannot alter the record.
        int64_t extra = record.extra;
        if (service_->getExtra(user, &extra) == UserIdManager::kOk) record.extra = extra;
    }

    for (int i = 0; i < lostCount; ++i) {
        auto found = users_.find(lost[i]);
        if (found != users_.end()) send(kUserEventLostSlot, found->second);
    }
    for (int i = 0; i < gotCount; ++i) {
        auto found = users_.find(got[i]);
        if (found != users_.end()) send(kUserEventGotSlot, found->second);
    }
    if (primarySlotChanged) {
        // The event carries the primary user's record, which need not be the user that left slot
        // 0.
        auto found = users_.find(primary);
        if (found != users_.end()) send(kUserEventPrimarySlot, found->second);
    }

    // A match whose player signed out goes back to the menus, unless the running screen
    // deals with sign-outs itself.
    if (slottedUserLeft && signOutScreenCount <= 0 && sharedMatchIsSet()) {
        // Only a user who left while holding a slot gets here; losing a slot but staying present
        // does not. The menu state is reset before the running scene's task is killed and the main
        // menu requested.
        onlineMenuResetFlags();
        if (currentSceneTask) TaskBase::kill(currentSceneTask);
        sceneChangeUnwind(SceneId::MainMenu);
    }
}

void UserIdTable::getPlayerUsers(PlayerUser out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = PlayerUser{};
    if (!service_) return;
    uint64_t users[4] = {};
    if (service_->getUsers(users) != UserIdManager::kOk) return;
    for (uint64_t user : users) {
        auto found = users_.find(user);
        if (user == 0 || found == users_.end()) continue;
        const int32_t slot = found->second.slot;
        // Slot 4 means none and would index past the four entries.
        if (slot < 0 || slot > 3) continue;
        out[slot].userId = user;
        std::copy(found->second.name, found->second.name + UserInfo::kNameUnits, out[slot].name);
    }
}

int32_t UserIdTable::slotOfUser(uint64_t user) const
{
    auto found = users_.find(user);
    return found == users_.end() ? UserIdManager::kNoSlot : found->second.slot;
}

const UserInfo* UserIdTable::find(uint64_t user) const
{
    auto found = users_.find(user);
    return found == users_.end() ? nullptr : &found->second;
}

uint64_t UserIdTable::userAtSlot(int32_t slot) const
{
    if (slot < 0 || slot > 3) return 0;
    for (const auto& [user, record] : users_)
        if (record.slot == slot) return user;
    return 0;
}

void UserIdTable::addListener(UserInfoEventListener* listener)
{
    // Duplicates are kept: a listener added twice is told twice, and removeListener drops both
    // entries.
    if (listener) listeners_.push_back(listener);
}

void UserIdTable::removeListener(UserInfoEventListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
