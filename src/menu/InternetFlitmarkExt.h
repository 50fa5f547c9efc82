#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;
class internet_flit_mark_layer_list;

// Numbered copies of UI layers for the online screens and their popups: up to `capacity`
// named lists, each a layer of the scene and copies of it, handed out by list name and
// number. Made after the screen's project is loaded and deleted with the screen; the copies
// themselves belong to the scene.
class InternetFlitmarkExt {
public:
    explicit InternetFlitmarkExt(int32_t capacity);
    virtual ~InternetFlitmarkExt();
    InternetFlitmarkExt(const InternetFlitmarkExt&) = delete;
    InternetFlitmarkExt& operator=(const InternetFlitmarkExt&) = delete;

    // A list of `count` layers named `listName` (null: the layer's name); false when every
    // list is made or a list of that name exists already.
    virtual bool addList(FlitmarkScenePlayer* player, const char* layerName, int32_t count, const char* listName);
    // Layer `index` of the first list of that name; empty for an unknown name or an index
    // outside the list.
    virtual Flitmark::LayerHandle getLayer(const char* name, int32_t index) const;

    int32_t capacity = 0;
    int32_t count = 0;
    internet_flit_mark_layer_list* lists = nullptr;  // owned array of capacity
};
