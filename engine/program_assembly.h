// Program assembly: each program of the production is a fragment-only
// separable program compiled from its row's fragments, handed to the
// compiler as separate strings of one shader, in order, with its defines.
#pragma once
#include "platform/gl.h"

#include <string>
#include <vector>

#include "data/production.h"

// One string of an assembled recipe, and where its text comes from, so that
// a line of the compiler's log can be traced back to a fragment's own line.
struct RecipePiece {
  std::string text;
  int32_t fragment;  // string index; -1 for the program's defines
  int firstLine;     // the fragment's line (from 1) that the text starts at
};

// The fragments of recipe `program`, in order, as the compiler receives
// them: the fragments, and the program's defines (#define lines, when it
// has any) right after the first fragment's #version line. `strings` is
// indexed like the production's strings; the live reload passes the texts
// it read from disk. Without it, the production's own.
std::vector<RecipePiece> RecipePieces(const Production& production, int program, const char* const* strings);
std::vector<std::string> RecipeSources(const Production& production, int program, const char* const* strings);
std::vector<std::string> RecipeSources(const Production& production, int program);
// Starts compiling recipe `program` from `strings`, in this build's dialect,
// and returns at once where the driver compiles in the background.
GLuint StartRecipe(const Production& production, int program, const char* const* strings);
// Starts compiling recipe `program` from `sources` (as RecipeSources gives
// them, or rewritten from those), in this build's dialect.
GLuint StartRecipeSources(const Production& production, int program, const std::vector<std::string>& sources);
// Starts compiling recipe `program` with its last fragment (its main)
// replaced by `main`: a probe of what the recipe's other fragments define.
// Its uniforms lose their initialisers, which would keep a uniform active
// that nothing reads.
GLuint StartRecipeWithMain(const Production& production, int program, const char* const* strings,
                           const std::string& main);
// Once the driver is done with a program started above: true when it linked,
// and its uniforms then hold their initial values. False leaves the handle
// and its log (ProgramLog) to the caller.
bool ProgramLinked(GLuint program);

// Compiles one fragment program. A failure is reported once on stderr with
// the driver's log, and the handle is still returned: its passes then draw
// nothing useful and the frame goes on.
GLuint CompileFragmentProgram(int count, const char* const* sources, const char* what);
GLuint CompileRecipe(const Production& production, int program);
// Once the driver is done with a program started above: a failure is
// reported once on stderr with the driver's log, naming it `what`.
void FinishProgram(GLuint program, const char* what);
// "program 13 (GradeMain)", as messages name program `program`.
std::string ProgramName(const Production& production, int program);

// One line of the compiler's log with its place traced to the fragment file
// and line it points at ("<folder><file>:<line>: error: ..."); a line
// without a place (a link error) names the program instead. `folder` goes
// before the production's fragment paths ("mine/", or "").
std::string TraceLogLine(const Production& production, int program, const std::vector<RecipePiece>& pieces,
                         const std::string& entry, const std::string& folder);
// The first error of a program's log, traced so.
std::string FirstTracedError(const Production& production, int program, const std::string& log,
                             const std::string& folder);
