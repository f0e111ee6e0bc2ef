#pragma once
// GL shader programs written once in GLSL ES 3.00; a per-context header
// line makes them compile on desktop GL 3.3 core too.

#include <epoxy/gl.h>

#include <string>

namespace window {

// "#version 300 es" with precision lines on GLES, "#version 330 core" on desktop GL.
std::string ShaderHeader();

// A linked program; 0 with the compiler's message in `error` when it fails.
GLuint BuildProgram(const std::string& vertex_source, const std::string& fragment_source, std::string* error);

}  // namespace window
