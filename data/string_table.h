// The string table: GLSL source fragments and, mixed among them, the uniform
// names that tracks and pass constants refer to by index. The program recipes
// list which fragments make each of the 22 programs.
#pragma once
#include <cstdint>

constexpr int StringCount = 48;
extern const char* const StringTable[StringCount];

// String-table indices of the uniform names the host and the data refer to.
enum StringIndex : int32_t {
  NameDirection = 12,
  NameBlurSize = 13,
  NameBlurGain = 14,  // "g"
  NameOrigin = 25,
  NameAngles = 26,
  NameChromaticAberrationRadius = 30,
  NameBuildSpotLists = 47,
};

// Where each fragment's text lives, relative to the repository's shaders/
// folder: what the live reload of the development mode reads in place of the
// embedded copies. One row per string-table fragment; a test holds every row
// to its file and to the embedded text, so the table cannot drift from
// CMakeLists.txt's list of fragments unnoticed.
constexpr int FragmentCount = 27;
struct FragmentFile {
  int32_t string;    // string-table index
  const char* path;  // "lib/CommonHeader.glsl", ...
};
extern const FragmentFile FragmentFiles[FragmentCount];

// String-table indices of fragments the host looks for in recipes.
enum FragmentIndex : int32_t {
  BlurFragment = 11,
  DofLibraryFragment = 18,
};

constexpr int ProgramCount = 22;
constexpr int SourceCount = 106;

struct ProgramRecipe {
  int32_t count;
  int32_t first;  // index of the first fragment in SourceRecipe
};

extern const ProgramRecipe ProgramRecipes[ProgramCount];
// The 22 recipes laid end to end: string-table indices of every fragment of
// every program, in program order.
extern const int32_t SourceRecipe[SourceCount];
