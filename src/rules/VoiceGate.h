#pragma once

#include <cstdint>

// The voice gate: the rules engine plays its sound effects and character voices through
// these functions only, so that the player's sound settings are honoured in one place.

namespace Nubi {

constexpr int kVoiceTableEntries = 48;
constexpr uint32_t kNoSound = 0xFFFF;

// The sound-effect id of a table entry; kNoSound for none and for entries outside the table.
uint32_t voiceSoundId(int index);

// Whether voices and sound effects may play: always in replays and attract demos (match
// kind 3 or scene kind 3), otherwise as the player's sound setting says.
bool voiceIsEnabled();

// Play a table entry's sound effect when the gate is open; the sound serial or -1.
int voicePlayGated(int index);

// Play a character voice of a slot when the match's voices are on and the gate is open (voice
// index relative to the character's base cue). With `clearPending` the slot's waiting voice
// sequence is cancelled first, so that it does not speak over this voice.
void voicePlayCharacter(int slot, int voiceIndex, bool clearPending = false);

// The voice a player gives at a chain link: none below link 6, the chain voice up to link
// 17, and beyond that the big-chain cut-in with its own voice.
void voicePlayChainLink(int slot, int link);

} // namespace Nubi
