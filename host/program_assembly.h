// Program assembly: each of the 22 programs is a fragment-only separable
// program compiled from its recipe's string-table fragments, handed to the
// compiler as separate strings of one shader, in order.
#pragma once
#include "platform/gl.h"

#include <string>
#include <vector>

#include "data/string_table.h"

struct Engine;

// Compiles one fragment program. A failure is reported once on stderr with
// the driver's log, and the handle is still returned: its passes then draw
// nothing useful and the frame goes on.
// The fragments of recipe `program`, in order, as the compiler receives
// them: the string-table fragments, and the recipe's settings (a #define
// line, when it has any) right after the first fragment's #version line.
std::vector<std::string> RecipeSources(int program);
GLuint CompileFragmentProgram(int count, const char* const* sources, const char* what);
GLuint CompileRecipe(int program);
// The compile loop: every program, one loading step as each completes. Where
// the driver compiles in the background (GL_KHR_parallel_shader_compile or
// the ARB form), a few programs compile at once; otherwise one after another.
void CompilePrograms(Engine& engine);
