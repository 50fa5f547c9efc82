/*
 * Holds the OpenGL function pointers and fills them by name through SDL. The same two lists from
 * the header are expanded three times here, to define, load and clear the pointers, so the three
 * steps cannot cover different sets. A context must be current before loadFunctions runs, since
 * SDL looks the names up for that context. The pointers are shared by the whole process and carry
 * no lock; after unloadFunctions they are null until the next load.
 */
#include "platform/GlFunctions.h"

#include <SDL.h>

#include <cstring>

namespace gl {

// Each pointer starts null, which lets hasExtension tell that nothing has been loaded yet.
#define TUMBALO_GL_DEFINE(type, name) type name = nullptr;
TUMBALO_GL_REQUIRED(TUMBALO_GL_DEFINE)
TUMBALO_GL_OPTIONAL(TUMBALO_GL_DEFINE)
#undef TUMBALO_GL_DEFINE

bool loadFunctions(const char** missing)
{
    // Keeps the first absent name in list order. If glGetStringi and glClear were both absent,
    // glGetStringi would be reported, because it stands earlier in the list.
    const char* firstMissing = nullptr;
// The stringised name serves both as the lookup key and as the text reported to the caller, so a
// list entry must be spelled exactly like the GL function. Loading goes on after a miss.
#define TUMBALO_GL_LOAD_REQUIRED(type, name)                                     \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                 \
    if (!name && !firstMissing) firstMissing = #name;
// An absent optional function leaves its pointer null and does not affect the result.
#define TUMBALO_GL_LOAD_OPTIONAL(type, name)                                     \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
    TUMBALO_GL_REQUIRED(TUMBALO_GL_LOAD_REQUIRED)
    TUMBALO_GL_OPTIONAL(TUMBALO_GL_LOAD_OPTIONAL)
#undef TUMBALO_GL_LOAD_REQUIRED
#undef TUMBALO_GL_LOAD_OPTIONAL
    if (missing) *missing = firstMissing;
    // On failure the pointers that were found stay set; createContext calls unloadFunctions itself
    // in that case. Success means only that every required lookup gave a pointer. Some platforms
    // hand out pointers for functions the context does not support, so createContext also checks
    // the GL version afterwards.
    return firstMissing == nullptr;
}

// Touches only the pointers, not the context, and can be called repeatedly or after a partly
// failed load.
void unloadFunctions()
{
#define TUMBALO_GL_CLEAR(type, name) name = nullptr;
    TUMBALO_GL_REQUIRED(TUMBALO_GL_CLEAR)
    TUMBALO_GL_OPTIONAL(TUMBALO_GL_CLEAR)
#undef TUMBALO_GL_CLEAR
}

// Walks the indexed extension list, because a core profile no longer offers the single combined
// extension string. Each call queries the driver again, and name must not be null.
bool hasExtension(const char* name)
{
    if (!glGetIntegerv || !glGetStringi) return false;
    // Stays 0 if the query writes nothing, so the loop is skipped and the answer is false.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // The whole name must match, so a name that is only the beginning of a longer extension
        // name is not accepted.
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

} // namespace gl
