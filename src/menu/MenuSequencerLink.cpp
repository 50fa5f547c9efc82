/*
 * Defines the global link, null until a sequencer installs itself.
 */
#include "menu/MenuSequencerLink.h"

MenuSequencerLink* menuSequencer = nullptr;
