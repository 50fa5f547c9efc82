/*
 * Defines the globals that carry a resume request between menu sequences.
 */
#include "menu/MenuResumeState.h"

MenuResumeState menuResumeState;
uint8_t mainMenuStartCursorRequest = 0;
