/*
 * Holds a named row of layer handles in which the first is looked up in a scene and each later one
 * is a copy of its predecessor. build fills the row once, layerAt and name read it, and the
 * destructor gives up what build allocated. A set listName also marks the list as built.
 */
#include "menu/internet_flit_mark_layer_list.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "runtime/Memory.h"

internet_flit_mark_layer_list::~internet_flit_mark_layer_list()
{
    memFree(listName);
    listName = nullptr;
    delete[] layers;
    layers = nullptr;
    count = 0;
}

bool internet_flit_mark_layer_list::build(FlitmarkScenePlayer* player, const char* layerName, int32_t n,
                                          const char* givenName)
{
    const char* chosen = givenName ? givenName : layerName;
    // A list that is already built is refused, so a second call cannot leak the first name and
    // array.
    if (!chosen || n < 1 || listName) return false;
    const size_t length = std::strlen(chosen);
    listName = static_cast<char*>(memAlloc(length + 1, kHeapThreadDefault, 1, 0));
    layers = new (std::nothrow) Flitmark::LayerHandle[n];
    // Either allocation can fail alone; undoing both leaves listName null, so build can be tried
    // again.
    if (!listName || !layers) {
        memFree(listName);
        listName = nullptr;
        delete[] layers;
        layers = nullptr;
        return false;
    }
    std::memcpy(listName, chosen, length + 1);
    count = n;
    if (player && layerName) layers[0] = player->findLayer(layerName);
    // Each copy needs its predecessor: with n = 3 and a failed lookup both copies are skipped, and
    // build still returns true with three empty handles.
    for (int32_t i = 1; i < n; ++i)
        if (player && layers[i - 1]) layers[i] = player->insertLayerCopy(layers[i - 1]);
    return true;
}

Flitmark::LayerHandle internet_flit_mark_layer_list::layerAt(int32_t index) const
{
    if (!layers || index < 0 || index >= count) return Flitmark::LayerHandle();
    return layers[index];
}

const char* internet_flit_mark_layer_list::name() const { return listName; }
