#pragma once

// Whether this translation unit is built with AddressSanitizer, by the compiler's own feature
// test (GCC's __SANITIZE_ADDRESS__, Clang's __has_feature), so that any sanitizer build is
// recognised, whatever flags or build option made it.
#if defined(__SANITIZE_ADDRESS__)
#define TUMBALO_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBALO_ASAN_BUILD 1
#endif
#endif
