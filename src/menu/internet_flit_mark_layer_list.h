#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;

// One named set of layers: a layer of a scene and copies of it inserted in front of it, so
// that a screen can hand out "list" number 3 by name and number.
class internet_flit_mark_layer_list {
public:
    internet_flit_mark_layer_list() = default;
    // Frees the name, releases the layers (the copies stay in their scene).
    virtual ~internet_flit_mark_layer_list();
    internet_flit_mark_layer_list(const internet_flit_mark_layer_list&) = delete;
    internet_flit_mark_layer_list& operator=(const internet_flit_mark_layer_list&) = delete;

    // Layer 0 is the scene's own layer of that name, layers 1.. copies of the one before,
    // each inserted in front of it. A layer the scene lacks gives empty handles throughout.
    // False only when memory runs out.
    virtual bool build(FlitmarkScenePlayer* player, const char* layerName, int32_t count, const char* listName);
    // A new reference to layer `index`; empty outside 0..count-1.
    virtual Flitmark::LayerHandle layerAt(int32_t index) const;
    virtual const char* name() const;

    char* listName = nullptr;  // owned
    int32_t count = 0;
    Flitmark::LayerHandle* layers = nullptr;  // owned array of count
};
