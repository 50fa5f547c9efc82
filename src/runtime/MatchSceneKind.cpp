/*
 * Reaches each kind through a pointer, so reads and writes follow whichever storage was bound
 * last.
 */
#include "runtime/MatchSceneKind.h"

namespace {

int32_t g_ownKind = -1;
int32_t* g_kind = &g_ownKind;
int32_t g_ownMatchKind = 0;
int32_t* g_matchKind = &g_ownMatchKind;

} // namespace

int32_t matchSceneKind() { return *g_kind; }

void matchSceneKindSet(int32_t kind) { *g_kind = kind; }

// Carries no value across, and the bound variable must outlive its use here.
void matchSceneKindBind(int32_t* kind) { g_kind = kind ? kind : &g_ownKind; }

int32_t matchSettingsMatchKind() { return *g_matchKind; }

void matchSettingsMatchKindSet(int32_t kind) { *g_matchKind = kind; }

void matchSettingsMatchKindBind(int32_t* kind) { g_matchKind = kind ? kind : &g_ownMatchKind; }
