#pragma once

// Touch one byte of every page of every loaded object's loadable segments, so that the
// program's pages are resident before the first frame and the game does not stall on a page
// fault mid-match. Skipped under the sanitizers, whose shadow mappings make it pointless.
// Returns the number of pages touched (0 when skipped).
unsigned long warmUpModulePages();
