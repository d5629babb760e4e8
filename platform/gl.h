// The OpenGL the engine draws with: desktop OpenGL 4.2+ through libepoxy, or
// WebGL2 (OpenGL ES 3.0) in the browser build. Everything above the platform
// includes this header instead of a GL header of its own, and goes through
// the functions below for the few things the two do differently.
#pragma once
#include <string>

#ifdef __EMSCRIPTEN__
#define GL_GLEXT_PROTOTYPES
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// Timer queries come from EXT_disjoint_timer_query_webgl2 under these names.
#define GL_TIME_ELAPSED GL_TIME_ELAPSED_EXT
#define glGetQueryObjectui64v glGetQueryObjectui64vEXT
#else
#include <epoxy/gl.h>
#endif

// The wrap mode of textures that must not repeat: the compatibility
// profile's legacy clamp on the desktop, clamp to edge where that is gone.
#ifdef __EMSCRIPTEN__
constexpr GLint NonRepeatingWrap = GL_CLAMP_TO_EDGE;
#else
constexpr GLint NonRepeatingWrap = 0x2900;  // GL_CLAMP
#endif

// Covers the viewport with one primitive, for the bound program: a
// rectangle from (-1,-1) to (1,1) through the fixed-function vertex stage on
// the desktop, a triangle made from gl_VertexID in the browser.
void DrawFullScreen();

// Starts building a program that runs the fragment shader made of
// `sources` (in order) over the screen, and returns it at once where the
// driver compiles in the background. Desktop: a separable fragment-only
// program. Browser: the fragment shader linked with a full-screen vertex
// shader.
GLuint StartFragmentProgram(int count, const char* const* sources);

// Asks the driver to compile programs on threads of its own; false when it
// cannot, and every program is then complete when created.
bool StartParallelCompiles();
// True once a program started with StartFragmentProgram has compiled and
// linked (or failed to).
bool ProgramCompleted(GLuint program);

// How many fragment outputs a linked program writes.
GLint FragmentOutputCount(GLuint program);
// What the driver said of a program that failed: the compiler's log, or the
// linker's.
std::string ProgramLog(GLuint program);
// The driver's log of a shader or a program, as it stands.
std::string InfoLog(GLuint shaderOrProgram);
