// Operator settings, shop and cabinet identity.

#include "platform/vyn/VynState.h"

#include "platform/SysTime.h"
#include "platform/TextUtil.h"

namespace Vyn {

namespace {

// Settings text (ASCII: the settings allow nothing else here) to zero-terminated wide text.
template <size_t N>
void toWide(const std::string& text, char16_t (&out)[N])
{
    utf8ToUtf16(text.c_str(), out, N);
}

// Wide text 17 characters (34 bytes) into a 64-byte block, little-endian.
void toIdBlock(const std::string& text, uint8_t (&block)[64])
{
    constexpr size_t kOffset = 34;
    for (uint8_t& b : block)
        b = 0;
    for (size_t i = 0; i < text.size() && kOffset + 2 * i + 3 < sizeof block; ++i)
        block[kOffset + 2 * i] = static_cast<uint8_t>(text[i]);
}

// Seconds until the local clock next shows `minuteOfDay` (0 at that very second).
uint32_t secondsToNext(int32_t minuteOfDay)
{
    SysDateTime now;
    sysLocalTime(&now);
    int32_t nowSecond = (now.hour * 60 + now.minute) * 60 + (now.second > 59 ? 59 : now.second);
    int32_t left = minuteOfDay * 60 - nowSecond;
    return static_cast<uint32_t>(left < 0 ? left + 86400 : left);
}

} // namespace

void buildIdentity(State& s)
{
    toWide(s.settings.countryCode, s.countryCode);
    toWide(s.settings.gsServer, s.gsServer);
    toWide(s.settings.linkServer, s.linkServer);
    toWide(s.settings.gameId, s.gameId);
    toIdBlock(s.settings.boardId, s.boardBlock);
    toIdBlock(s.settings.serial, s.serialBlock);
}

} // namespace Vyn

using namespace Vyn;

bool VynSystemSetting_getFixedTitle(uint8_t* fixedTitle)
{
    if (!fixedTitle)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    *fixedTitle = s.settings.fixedTitle ? 1 : 0;
    return true;
}

void VynSystemSetting_getAdvertizeSound(bool* on)
{
    if (!on)
        return;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.settings.attractSound)
        *on = false;
}

bool VynSystemSetting_getTimeToClosingTime(uint32_t* seconds)
{
    if (!seconds)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.settings.closingMinute < 0)
        return false;
    *seconds = secondsToNext(s.settings.closingMinute);
    return true;
}

bool VynSystemSetting_getMatchingGroup(char* group)
{
    if (!group)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.settings.matchingGroup)
        return false;
    *group = s.settings.matchingGroup;
    return true;
}

uint32_t VeyraAuth_getLocationId()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.locationId;
}

const char16_t* VeyraAuth_getCountryCode()
{
    return state().countryCode;
}

const char16_t* VeyraAuth_getKestoGsServerName()
{
    return state().gsServer;
}

const char16_t* VeyraAuth_getKestoLinkServerName()
{
    return state().linkServer;
}

const char16_t* System_getGameId()
{
    return state().gameId;
}

const uint32_t* System_getGameVersion()
{
    return state().gameVersion;
}

const void* System_getBoardId()
{
    return state().boardBlock;
}

const void* System_getZentikId()
{
    return state().serialBlock;
}
