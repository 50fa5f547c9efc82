#pragma once

#include <cstdint>

// What the my-data screens share of the menus' conventions: their sounds, music, draw layer
// and button guide.
namespace mydata {

constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kSoundCursor = 75;
constexpr int32_t kMusicMenu = 1;
// Sound-effect groups 1 and 2.
constexpr int32_t kSeGroupsOneAndTwo = 2;
constexpr uint8_t kSceneLayer = 80;
// Caption 1: back and decide.
constexpr int32_t kGuideCaption = 1;
// Animations that mark a highlighted panel.
inline const char* const kLitAnimations[] = {"on", "loop_on", "in_on", "press"};
constexpr int kLitAnimationCount = 4;

} // namespace mydata
