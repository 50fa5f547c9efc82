/*
 * Answers from the shared player records and pointer 0 at each call and stores nothing itself. The
 * mask tests go through the virtual getters, so a subclass that overrides getHeld() changes
 * isHeld() as well.
 */
#include "menu/CommonInput.h"

#include "runtime/Input.h"

namespace {

// A player index outside 0-3 reads as an idle record.
const Input::InputPlayerState* playerState(int player)
{
    if (player < 0 || player >= Input::kPlayerCount) return nullptr;
    return &Input::inputPlayerStates[player];
}

} // namespace

int32_t commonInputClampCoordinate(float value)
{
    // Only NaN is unequal to itself. The limits are tested before the cast because converting a
    // float that does not fit the integer type is undefined. 40000.0 gives 32767, and -3.7 gives
    // -3.
    if (!(value == value)) return 0;
    if (value <= -32768.0f) return -32768;
    if (value >= 32767.0f) return 32767;
    return static_cast<int32_t>(value);
}

void CommonInput::clearAll()
{
    if (Input::InputPf* service = Input::InputPf::instance()) service->clearAll();
}

void CommonInput::clear(int player)
{
    Input::InputPf* service = Input::InputPf::instance();
    // The record is not used here; playerState() only keeps an index outside the range from
    // reaching the service.
    if (service && playerState(player)) service->clearPlayer(player);
}

bool CommonInput::isHeld(int player, uint32_t mask) { return (getHeld(player) & mask) != 0; }
bool CommonInput::isTriggered(int player, uint32_t mask) { return (getTriggered(player) & mask) != 0; }
bool CommonInput::isRepeated(int player, uint32_t mask) { return (getRepeated(player) & mask) != 0; }

int32_t CommonInput::getPointerX() { return commonInputClampCoordinate(Input::inputPointers[0].x); }
int32_t CommonInput::getPointerY() { return commonInputClampCoordinate(Input::inputPointers[0].y); }

void CommonInput::getPointer(float out[2])
{
    // These are the raw floats, with neither the clamp nor the NaN test of getPointerX() and
    // getPointerY().
    out[0] = Input::inputPointers[0].x;
    out[1] = Input::inputPointers[0].y;
}

uint32_t CommonInput::getHeld(int player)
{
    const Input::InputPlayerState* state = playerState(player);
    return state ? state->held : 0;
}

uint32_t CommonInput::getTriggered(int player)
{
    const Input::InputPlayerState* state = playerState(player);
    return state ? state->trigger : 0;
}

uint32_t CommonInput::getRepeated(int player)
{
    const Input::InputPlayerState* state = playerState(player);
    return state ? state->repeat : 0;
}
