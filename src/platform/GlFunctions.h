/*
 * Describes the game's OpenGL functions as two lists and turns them into pointer declarations.
 * Each list takes a macro X and applies it to a pointer type and a function name, so one line per
 * function drives its declaration here and its definition, loading and clearing in the source
 * file. The choice of list decides what absence means: a missing required function makes
 * loadFunctions fail, while a missing optional one just stays null and must be tested before it is
 * called. Make a context current, then load, then call through the pointers; clear them when that
 * context goes, and load again for a new one.
 */
#pragma once

// The OpenGL 3.3 core entry points the game uses, loaded through SDL once a context exists.
// Only src/platform/ and the renderer's device file include this header: the rest of the game
// never sees a GL type.
//
// The pointers live in namespace gl with the usual GL names, so device code reads as plain GL
// after `using namespace gl;` without clashing with the symbols libGL itself exports.

#include <GL/glcorearb.h>

// Entry points every context must provide (GL 3.3 core).
#define TUMBALO_GL_REQUIRED(X)                                                                \
    X(PFNGLGETSTRINGPROC, glGetString)                                                        \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                      \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                    \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                                        \
    X(PFNGLGETERRORPROC, glGetError)                                                          \
    X(PFNGLENABLEPROC, glEnable)                                                              \
    X(PFNGLDISABLEPROC, glDisable)                                                            \
    X(PFNGLFINISHPROC, glFinish)                                                              \
    X(PFNGLCLEARPROC, glClear)                                                                \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                      \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                      \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                                  \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                        \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                        \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                        \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)                                                      \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                    \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                        \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)                                    \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                        \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                                      \
    X(PFNGLSAMPLEMASKIPROC, glSampleMaski)                                                    \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)                                                    \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                        \
    X(PFNGLCULLFACEPROC, glCullFace)                                                          \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                \
    X(PFNGLVIEWPORTPROC, glViewport)                                                          \
    X(PFNGLSCISSORPROC, glScissor)                                                            \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                    \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                      \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                      \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                                      \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                    \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                    \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                              \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                    \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                        \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                                        \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                                      \
    X(PFNGLGETSAMPLERPARAMETERIVPROC, glGetSamplerParameteriv)                                \
    X(PFNGLGETSAMPLERPARAMETERFVPROC, glGetSamplerParameterfv)                                \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                      \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                      \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                      \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                                          \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                            \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                      \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                    \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                  \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                      \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                  \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                  \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                    \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                          \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                  \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                      \
    X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)                                  \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                    \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                  \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                        \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                        \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                      \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                      \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                        \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                      \
    X(PFNGLGETUNIFORMFVPROC, glGetUniformfv)                                                  \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                            \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                      \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                            \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                          \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                    \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                          \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                            \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                  \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                            \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                    \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                              \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                \
    X(PFNGLTEXPARAMETERIVPROC, glTexParameteriv)                                              \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                      \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                                      \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                  \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)                                  \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)

// Entry points newer than 3.3 that the game uses when present (null otherwise).
#define TUMBALO_GL_OPTIONAL(X)                                                                \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                                                    \
    X(PFNGLPROGRAMUNIFORM4FVPROC, glProgramUniform4fv)

namespace gl {

// Only declares, so every file that includes this header shares the one set of pointers defined in
// the source file; without extern each of them would define its own copy and linking would fail.
// The semicolon belongs to the macro because the list entries follow one another with no
// separator.
#define TUMBALO_GL_DECLARE(type, name) extern type name;
// The entry X(PFNGLCLEARPROC, glClear) becomes "extern PFNGLCLEARPROC glClear;", which declares
// gl::glClear because the expansion happens inside the namespace. The pointer types come from
// glcorearb.h, so a new entry must pair a function with its own type there: the loader casts the
// looked-up address to whatever type the list names, and a wrong pairing would still compile. Both
// lists are expanded the same way, so the declaration does not show whether a pointer may be null
// after a successful load; only the list it came from does.
TUMBALO_GL_REQUIRED(TUMBALO_GL_DECLARE)
TUMBALO_GL_OPTIONAL(TUMBALO_GL_DECLARE)
#undef TUMBALO_GL_DECLARE

// Load every entry point from the current context. False (with the missing name in `missing`,
// when given) when a required one is absent; the optional ones are then left as found.
bool loadFunctions(const char** missing);

// Clear every pointer (the context they came from is gone).
void unloadFunctions();

// Whether the current context lists the extension.
bool hasExtension(const char* name);

} // namespace gl
