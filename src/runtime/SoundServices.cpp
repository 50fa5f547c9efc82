#include "runtime/SoundServices.h"

namespace {
int32_t g_sceneKind = -1;
}

int32_t soundMatchSceneKind() { return g_sceneKind; }

void soundSetMatchSceneKind(int32_t kind) { g_sceneKind = kind; }
