#pragma once

#include <cstdint>
#include <vector>

// The game's single window and its graphics device.
//
// The window is a borderless 1920x1080 window centred on the desktop, or on a smaller
// desktop the frame scaled down to fit it (X11 class "NubiE",
// title "Tumbalo", no cursor). The graphics device is an OpenGL 3.3 core context on that
// window: the hardware driver first, Mesa's software renderer (the "reference" device) when
// that fails. Without any context the game does not start.
//
// Headless runs choose SDL's drivers through SDL's own environment: SDL_VIDEODRIVER=offscreen
// gives a window and a core context on Mesa EGL without an X server.

struct SDL_Window;

// Feature levels the device reports (the values callers compare against).
constexpr uint32_t kFeatureLevel9_1 = 0x9100;
constexpr uint32_t kFeatureLevel9_3 = 0x9300;
constexpr uint32_t kFeatureLevel10_0 = 0xa000;
constexpr uint32_t kFeatureLevel11_0 = 0xb000;

// Driver types after creation.
constexpr int kDriverTypeNone = 0;
constexpr int kDriverTypeHardware = 1;
constexpr int kDriverTypeReference = 2;

constexpr int kMainWindowWidth = 1920;
constexpr int kMainWindowHeight = 1080;

// The game window; the frame loop pumps its events and the renderer presents into it.
extern SDL_Window* mainWindow;
// The device: the GL context (an SDL_GLContext), null when none exists.
extern void* d3dDevice;
// The immediate context: the same GL context while it is current on the main thread.
extern void* d3dContext;
// What presents: the window whose buffers are swapped, null without a device.
extern SDL_Window* swapChain;
// Feature level of the device (0 without one): 11_0 on GL 4.0 and above, else 10_0.
extern uint32_t d3dFeatureLevel;
// kDriverTypeHardware or kDriverTypeReference after creation, kDriverTypeNone before.
extern int d3dDriverType;

// Open the window (hidden until mainWindowShow): initialises SDL's video, sets the
// framebuffer the device will get (8 bits of alpha, 24 of depth, 8 of stencil, double
// buffered, GL 3.3 core), centres a borderless window (1920x1080, or the frame scaled to fit
// a smaller desktop, mainWindowPlacement) and hides the cursor.
// False when SDL's video or the window cannot be made.
bool mainWindowCreate();

// Show the window (the game is about to start).
void mainWindowShow();

// The game's icon, which the window carries: the cabinet's executable holds it as its icon
// resource 30001; here the picture is drawn by the game itself.
constexpr int kWindowIconResource = 30001;
constexpr int kWindowIconSize = 64;
// The icon resource's picture: kWindowIconSize x kWindowIconSize pixels, rows from the top,
// each 0xAABBGGRR (bytes R, G, B, A in memory); empty for a resource the game does not have.
std::vector<uint32_t> windowIconPixels(int resource);
// Whether the window was given the icon when it was made.
bool mainWindowHasIcon();

// Close the window and SDL's video. Releases the device first when one still exists.
void mainWindowDestroy();

// The window's place and size on a desktop of the given size. A desktop that holds the
// whole 1920x1080 frame gets a window of exactly that size, centred (half the difference on
// each axis, rounded toward zero). On a smaller one the window is the frame scaled down to
// fit, its shape kept, and centred: the game still draws 1920x1080 and the device scales
// the picture into the window when it presents (GraphicDevice), so nothing is cut off.
struct MainWindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
MainWindowPlacement mainWindowPlacement(int desktopWidth, int desktopHeight);

// Test interface: the desktop size the next window is placed on (0, 0: the real desktop).
// SDL's offscreen driver has no screen; its windows keep the frame's size unless a test
// names a desktop here.
void mainWindowDesktopForTest(int width, int height);

// Create the device on the window: the hardware driver, then the reference (software)
// driver once. Sets the globals above; swap interval 0 (the game paces itself). False when
// neither could be made.
bool graphicsDeviceCreate();

// Release the device (swap chain, context, device, in that order); the globals are cleared.
void graphicsDeviceRelease();

// Show the back buffer (swap the window's buffers). The sync interval is always 0 here.
void graphicsDevicePresent();

// Size of the back buffer in pixels.
void graphicsDeviceBackBufferSize(int* width, int* height);

// Make the device current on the calling thread (the loading-time thread draws while the
// main thread is blocked) and give it back. Callers hold the renderer's lock around both.
// A thread other than the main thread calls graphicsDeviceReleaseCurrent before it ends.
bool graphicsDeviceAcquire();
void graphicsDeviceReleaseCurrent();

// Raise the threads the GL driver started with the window and the device as the frame thread
// is raised (sysRaiseThreadPriority): a software renderer's rasteriser threads do most of each
// frame's work while the frame thread waits for them, and on a busy machine they would
// otherwise wait behind other processes. The frame loop calls it once it paces. Returns how
// many were raised.
int32_t graphicsDeviceRaiseDriverThreads();

// Test interface: make the hardware attempt fail so that the reference path runs.
void graphicsDeviceFailHardwareForTest(bool fail);
