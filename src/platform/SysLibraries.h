#pragma once

// Shared libraries that must stay mapped until the process ends.

// Keep every shared library loaded so far (the GL driver among them) mapped until the process
// ends: closing the window lets the driver's libraries go, and in sanitizer builds the leak
// check at exit would then find what a driver keeps for the whole run in a module it can no
// longer name, where no suppression reaches it. A no-op in other builds.
void sysKeepLoadedLibraries();
