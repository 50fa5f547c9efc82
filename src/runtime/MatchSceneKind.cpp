#include "runtime/MatchSceneKind.h"

namespace {

int32_t g_ownKind = -1;
int32_t* g_kind = &g_ownKind;

} // namespace

int32_t matchSceneKind() { return *g_kind; }

void matchSceneKindSet(int32_t kind) { *g_kind = kind; }

void matchSceneKindBind(int32_t* kind) { g_kind = kind ? kind : &g_ownKind; }
