/*
 * Answers user queries from a fixed table of two local users, where a user's index is also the
 * player slot. Ids, names and network ids come straight from the table and need no initialize()
 * first; the change lists and the sign-in state depend on what initialize() left in the instance.
 * A missing output pointer is refused before the user is looked up.
 */
#include "runtime/UserIdManager.h"

UserIdManager* userIdManager = nullptr;

namespace {

struct FixedUser {
    const char16_t* id;
    const char16_t* networkId;
};

// The ids are these texts' addresses: the service compares users by identity.
const char16_t kUser1[] = u"user1";
const char16_t kUser2[] = u"user2";
const FixedUser kUsers[2] = {
    {kUser1, u"user1 network id"},
    {kUser2, u"user2 network id"},
};

uint64_t idOf(const char16_t* text)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text));
}

} // namespace

uint64_t UserIdManagerWin::user1() { return idOf(kUser1); }
uint64_t UserIdManagerWin::user2() { return idOf(kUser2); }

int UserIdManagerWin::indexOf(uint64_t user)
{
    // Compares addresses, not characters: the same text stored elsewhere gives -1.
    for (int i = 0; i < 2; ++i)
        if (user != 0 && user == idOf(kUsers[i].id)) return i;
    return -1;
}

int32_t UserIdManagerWin::initialize()
{
    for (uint64_t& id : present_) id = 0;
    for (uint64_t& id : left_) id = 0;
    // Only the first call lists the two users as arrived: getUserChanges then gives both ids and
    // six zeros, after a second call eight zeros.
    if (!initialised_) {
        present_[0] = user1();
        present_[1] = user2();
        initialised_ = true;
    }
    return kOk;
}

int32_t UserIdManagerWin::getUsers(uint64_t users[4])
{
    if (!users) return kNoOutput;
    users[0] = user1();
    users[1] = user2();
    users[2] = 0;
    users[3] = 0;
    return kOk;
}

int32_t UserIdManagerWin::getUserChanges(uint64_t changes[8])
{
    if (!changes) return kNoOutput;
    for (int i = 0; i < 4; ++i) {
        changes[i] = present_[i];
        changes[4 + i] = left_[i];
    }
    return kOk;
}

int32_t UserIdManagerWin::getPrimaryUser(uint64_t* user)
{
    if (!user) return kNoOutput;
    *user = user1();
    return kOk;
}

int32_t UserIdManagerWin::getUserName(uint64_t user, char16_t* buffer, uint32_t size)
{
    if (!buffer) return kNoOutput;
    const int index = indexOf(user);
    if (index < 0) return kUnknownUser;
    // No room even for the terminator: the buffer stays untouched and the call still succeeds.
    if (size == 0) return kOk;
    uint32_t n = 0;
    // One unit is kept for the terminator: with size 4, "user1" is cut to "use".
    for (const char16_t* p = kUsers[index].id; *p && n + 1 < size; ++p) buffer[n++] = *p;
    buffer[n] = 0;
    return kOk;
}

int32_t UserIdManagerWin::getUserSlot(uint64_t user)
{
    const int index = indexOf(user);
    return index < 0 ? kNoSlot : index;
}

int32_t UserIdManagerWin::getSignInState(uint64_t)
{
    // The id is not checked; UserIdTable fetches a network id only for state 2.
    return initialised_ ? 2 : 0;
}

int32_t UserIdManagerWin::getNetworkId(uint64_t user, const char16_t** networkId)
{
    if (!networkId) return kNoOutput;
    const int index = indexOf(user);
    if (index < 0) return kUnknownUser;
    *networkId = kUsers[index].networkId;
    return kOk;
}

int32_t UserIdManagerWin::getExtra(uint64_t, int64_t* extra)
{
    if (!extra) return kNoOutput;
    // The output stays unwritten, so UserIdTable keeps its old value.
    return kUnknownUser;
}

bool userIdCurrentUser(uint64_t* user)
{
    if (!user) return false;
    // The service of this platform answers from its fixed table whether or not the input
    // service has made an instance, so start-up can ask before the input is set up.
    UserIdManagerWin fixed;
    // The local instance is not initialised; getPrimaryUser reads no member, so it needs none.
    UserIdManager* service = userIdManager ? userIdManager : &fixed;
    uint64_t id = 0;
    if (service->getPrimaryUser(&id) != UserIdManager::kOk || id == 0) return false;
    *user = id;
    return true;
}
