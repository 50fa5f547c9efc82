#pragma once

#include <string>
#include <vector>

// The pictures of the built-in greetings: one drawing per greeting number (a 128 x 128 SVG,
// "NN-label.svg" in a ".greetings" folder), made into the balloon picture and the strip's
// thumbnail that the game reads by the greeting's paths (src/ranking/InternetGreetingData.h),
// so a greeting's number and its picture cannot part.
namespace GreetingPictures {

constexpr int kBalloonSide = 256;
constexpr int kThumbnailSide = 128;

// The drawing file of each greeting number, in number order; false with the reason when a
// number has none or two, or a file is not a numbered drawing.
bool findDrawings(const std::string& folder, int count, std::vector<std::string>& files, std::string* error);

// The SVG of a greeting's balloon (the drawing in a speech balloon) or thumbnail (the drawing
// on a round plate); false with the reason when the drawing is not a 128 x 128 SVG.
bool compose(const std::string& drawing, bool balloon, std::string& svg, std::string* error);

} // namespace GreetingPictures
