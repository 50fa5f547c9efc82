/*
 * Defines the single global settings object, starting with scene kind -1.
 */
#include "match/MatchSettings.h"

MatchSettings matchSettings;
