#pragma once

#include <string>

// How a shader file becomes the source of one stage. Both stages live in one file; the
// loader puts before the file's text the GLSL version, the stage's define (VERTEX_SHADER or
// PIXEL_SHADER), a define that renames the stage's entry point to main, and "#line 1", so
// that the driver's line numbers are the file's own.

enum class ShaderStage { Vertex, Pixel };

// The text placed before the file for one stage and entry point.
std::string shaderPreamble(ShaderStage stage, const char* entry);

// A path as the renderer names it (backslashes allowed) in the form the file system wants.
std::string shaderFilePath(const char* path);

// Read a whole shader file; false when it cannot be read.
bool shaderReadFile(const char* path, std::string* text);

// The driver's log as lines "file:line: entry: message". Lines whose number cannot be found
// keep the driver's wording after "file: entry: ".
std::string shaderFormatLog(const char* path, const char* entry, const char* log);
