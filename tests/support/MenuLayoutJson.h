#pragma once

// Small layouts for menu tests and benchmarks, written as the JSON layout descriptions of
// tools/formats/SwifJson.h (read with MenuHarness::projectFromJson), and what a test reads
// back from the live layout: a cast's image cell and world position, a layer's animation.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphic/Flitmark/Geometry.h"
#include "graphic/Flitmark/Handle.h"

// An image cast with `cells` crop cells naming no texture (only the indices matter).
std::string menuJsonImageCast(const std::string& name, int id, int cells, float x = 0.0f, float y = 0.0f);
// A plain cast (a locator) at a position.
std::string menuJsonPlainCast(const std::string& name, int id, float x, float y);
// Animations by name and length, ids from 1; names starting with "loop" loop.
std::string menuJsonAnimations(const std::vector<std::pair<std::string, int>>& animations);
// A layer of casts (comma-separated cast objects) and animations.
std::string menuJsonLayer(const std::string& name, int id, const std::string& casts, const std::string& animations);
// A project of one 1920 x 1080 scene of the given layers (comma-separated layer objects).
std::string menuJsonLayout(const std::string& scene, const std::string& layers);

// The online list screen: the row layer "list" (panels "list_panel0"/"list_panel1" with five
// patterns, anchors "anchor_a" and "anchor_b", text boxes "name_txt" and "date_txt", every row
// animation), the four info panel form layers with their casts (16 images each) and the
// layer "info_panel" with the classic and Blaze position casts of nine slots.
std::string menuJsonInternetListLayout();

// The image cell an image cast shows (-100 for no cast or another kind).
int32_t menuCastImage(const Flitmark::CastHandle& cast);
// The name of a layer's current animation ("" for none).
std::string menuLayerAnimation(const Flitmark::LayerHandle& layer);
// A 2D cast's world position (far away for no cast).
Flitmark::Vec2 menuCastWorld(const Flitmark::CastHandle& cast);
