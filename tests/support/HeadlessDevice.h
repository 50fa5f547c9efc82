#pragma once

#include <cstdint>
#include <string>

// The headless device for tests and benchmarks: SDL's offscreen video driver on Mesa EGL gives the game's
// window and an OpenGL 3.3 core context without an X server. The environment is set inside
// the test (SDL_VIDEODRIVER=offscreen) before SDL starts its video.

// Select the offscreen driver (call before anything starts SDL's video).
void headlessSelectOffscreenDriver();

// Open the game window and its device; false with the reason when this machine cannot.
bool headlessOpenDevice(std::string* reason);
// Whether this run asks for GL (TUMBALO_REQUIRE_GL=1, as ./test sets): then a test that
// cannot make its window or context fails instead of skipping, so a machine whose driver
// went missing cannot report a green run that drew nothing.
bool headlessGlRequired();
// Release the device and close the window.
void headlessCloseDevice();

// Draw one rectangle given in screen pixels (origin top-left, y down) as a triangle strip
// through whichever shader is current, into the renderer's current vertex buffer.
// `crops` are the four texture-coordinate floats of every vertex (null: zeros).
void headlessDrawRect(float left, float top, float right, float bottom, float z, uint32_t rgba,
                      uint32_t illumination = 0, const float* crops = nullptr);

// The RGBA bytes of one screen pixel given with the origin at the top-left.
uint32_t headlessPixelAt(int x, int y);

// Write the whole back buffer as a binary PPM picture (top row first), for screenshots kept
// as test artefacts; false when it cannot be written.
bool headlessWriteScreenshot(const std::string& path);

// The driver's first pending error code (0 when none), clearing it.
uint32_t headlessGlError();

// Pack bytes as the helpers above use them: red in the lowest byte.
constexpr uint32_t headlessRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
