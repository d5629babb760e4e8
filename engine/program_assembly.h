// Program assembly: each of the 22 programs is a fragment-only separable
// program compiled from its recipe's string-table fragments, handed to the
// compiler as separate strings of one shader, in order.
#pragma once
#include "platform/gl.h"

#include <string>
#include <vector>

#include "data/string_table.h"

// One string of an assembled recipe, and where its text comes from, so that
// a line of the compiler's log can be traced back to a fragment's own line.
struct RecipePiece {
  std::string text;
  int32_t fragment;  // string-table index; -1 for the recipe's settings
  int firstLine;     // the fragment's line (from 1) that the text starts at
};

// The fragments of recipe `program`, in order, as the compiler receives
// them: the fragments, and the recipe's settings (a #define line, when it
// has any) right after the first fragment's #version line. `strings` is
// indexed like StringTable; the live reload passes the texts it read from
// disk. Without it, the embedded StringTable.
std::vector<RecipePiece> RecipePieces(int program, const char* const* strings);
std::vector<std::string> RecipeSources(int program, const char* const* strings);
std::vector<std::string> RecipeSources(int program);
// Starts compiling recipe `program` from `strings`, in this build's dialect,
// and returns at once where the driver compiles in the background.
GLuint StartRecipe(int program, const char* const* strings);
// Starts compiling recipe `program` with its last fragment (its main)
// replaced by `main`: a probe of what the recipe's other fragments define.
// Its uniforms lose their initialisers, which would keep a uniform active
// that nothing reads.
GLuint StartRecipeWithMain(int program, const char* const* strings, const std::string& main);
// Once the driver is done with a program started above: true when it linked,
// and its uniforms then hold their initial values. False leaves the handle
// and its log (ProgramLog) to the caller.
bool ProgramLinked(GLuint program);

// Compiles one fragment program. A failure is reported once on stderr with
// the driver's log, and the handle is still returned: its passes then draw
// nothing useful and the frame goes on.
GLuint CompileFragmentProgram(int count, const char* const* sources, const char* what);
GLuint CompileRecipe(int program);
// Once the driver is done with a program started above: a failure is
// reported once on stderr with the driver's log, naming it `what`.
void FinishProgram(GLuint program, const char* what);
// True when the depth of field's focus settings can never be sent (the
// string table has none of their names): its passes then only copy their
// image, colour clamped at 0, and are compiled so (DOF_FOCUS_FIXED).
bool DofFocusFixed();
// "program 13 (GradeMain)", as messages name recipe `program`.
std::string ProgramName(int program);
