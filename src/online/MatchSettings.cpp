#include "online/MatchSettings.h"

MatchSettings matchSettings;
MatchRoster matchRoster;

namespace {

MatchProfileSource* g_profileSource = nullptr;

} // namespace

void matchSetProfileSource(MatchProfileSource* source) { g_profileSource = source; }

MatchProfileSource* matchProfileSource() { return g_profileSource; }
