/*
 * Keeps an array of layer lists that fills from the front: addList builds into the slot at count,
 * and getLayer searches only the slots below it.
 */
#include "menu/InternetFlitmarkExt.h"

#include <cstring>
#include <new>

#include "graphic/Flitmark/Layer.h"
#include "menu/internet_flit_mark_layer_list.h"

InternetFlitmarkExt::InternetFlitmarkExt(int32_t n)
{
    if (n > 0) lists = new (std::nothrow) internet_flit_mark_layer_list[n];
    // A failed allocation leaves lists null, so capacity becomes 0 and addList refuses every
    // request.
    capacity = lists ? n : 0;
}

InternetFlitmarkExt::~InternetFlitmarkExt()
{
    delete[] lists;
    lists = nullptr;
    capacity = count = 0;
}

bool InternetFlitmarkExt::addList(FlitmarkScenePlayer* player, const char* layerName, int32_t n,
                                  const char* listName)
{
    const char* name = listName ? listName : layerName;
    if (!name || count >= capacity) return false;
    for (int32_t i = 0; i < count; ++i)
        if (lists[i].name() && std::strcmp(lists[i].name(), name) == 0) return false;
    // count rises only after a successful build, so a failed list stays out of lookups and the
    // next call builds into the same slot.
    if (!lists[count].build(player, layerName, n, listName)) return false;
    ++count;
    return true;
}

Flitmark::LayerHandle InternetFlitmarkExt::getLayer(const char* name, int32_t index) const
{
    if (!name) return Flitmark::LayerHandle();
    for (int32_t i = 0; i < count; ++i)
        if (lists[i].name() && std::strcmp(lists[i].name(), name) == 0) return lists[i].layerAt(index);
    return Flitmark::LayerHandle();
}
