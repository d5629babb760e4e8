#include "data/graph_names.h"

// Row for row with Passes in render_graph.cpp. Blurs are named by their
// direction and size; a bloom level's blurs by its level.
const char* const PassNames[PassCount] = {
    "lens dirt",                      // 0
    "noise texture",                  // 1
    "World A G-buffer",               // 2
    "World A reflections",            // 3
    "reflection blur horizontal 2",   // 4
    "reflection blur vertical 2",     // 5
    "reflection blur horizontal 3",   // 6
    "reflection blur vertical 3",     // 7
    "World A reflection composite",   // 8
    "copy",                           // 9
    "edge antialiasing",              // 10
    "depth of field first",           // 11
    "depth of field second",          // 12
    "bloom 1/2 downsample",           // 13
    "bloom 1/2 blur horizontal 2",    // 14
    "bloom 1/2 blur vertical 2",      // 15
    "bloom 1/2 blur horizontal 3",    // 16
    "bloom 1/2 blur vertical 3",      // 17
    "bloom 1/4 downsample",           // 18
    "bloom 1/4 blur horizontal 2",    // 19
    "bloom 1/4 blur vertical 2",      // 20
    "bloom 1/4 blur horizontal 3",    // 21
    "bloom 1/4 blur vertical 3",      // 22
    "bloom 1/8 downsample",           // 23
    "bloom 1/8 blur horizontal 2",    // 24
    "bloom 1/8 blur vertical 2",      // 25
    "bloom 1/8 blur horizontal 3",    // 26
    "bloom 1/8 blur vertical 3",      // 27
    "bloom 1/16 downsample",          // 28
    "bloom 1/16 blur horizontal 2",   // 29
    "bloom 1/16 blur vertical 2",     // 30
    "bloom 1/16 blur horizontal 3",   // 31
    "bloom 1/16 blur vertical 3",     // 32
    "bloom 1/32 downsample",          // 33
    "bloom 1/32 blur horizontal 2",   // 34
    "bloom 1/32 blur vertical 2",     // 35
    "bloom 1/32 blur horizontal 3",   // 36
    "bloom 1/32 blur vertical 3",     // 37
    "bloom 1/64 downsample",          // 38
    "bloom 1/64 blur horizontal 2",   // 39
    "bloom 1/64 blur vertical 2",     // 40
    "bloom 1/64 blur horizontal 3",   // 41
    "bloom 1/64 blur vertical 3",     // 42
    "bloom and lens-dirt composite",  // 43
    "vignette and chromatic aberration",  // 44
    "tone mapping and grading",       // 45
    "World B G-buffer",               // 46
    "World B reflections",            // 47
    "World B reflection composite",   // 48
    "World B kaleidoscope",           // 49
    "World C G-buffer",               // 50
    "World C reflections",            // 51
    "World C reflection composite",   // 52
    "World C kaleidoscope",           // 53
    "lens-dirt spot lists",           // 54
};

// Row for row with RenderTargets. Target 4 holds the G-buffer, and its first
// attachment the main image once the world is composited; 5 and 6 take
// turns after the reflections.
const char* const TargetNames[TargetCount] = {
    "screen",              // 0
    "lens dirt",           // 1
    "noise",               // 2
    "bloom 1/8",           // 3
    "G-buffer",            // 4
    "reflections",         // 5
    "ping-pong",           // 6
    "bloom 1/2",           // 7
    "bloom 1/2 partner",   // 8
    "bloom 1/4",           // 9
    "bloom 1/4 partner",   // 10
    "bloom 1/8 partner",   // 11
    "bloom 1/16",          // 12
    "bloom 1/16 partner",  // 13
    "bloom 1/32",          // 14
    "bloom 1/32 partner",  // 15
    "bloom 1/64",          // 16
    "bloom 1/64 partner",  // 17
    "lens-dirt spots",     // 18
};

// The targets' attachments in order (see TextureIndex): a single one takes
// its target's name, the G-buffer's say what the G-buffer pass writes there.
const char* const TextureNames[TextureCount] = {
    "lens dirt",                  // 0  target 1
    "noise",                      // 1  target 2
    "bloom 1/8",                  // 2  target 3
    "G-buffer colour",            // 3  target 4, attachment 0, later the main image
    "G-buffer hit point",         // 4  attachment 1: position, packed normal
    "G-buffer reflection tint",   // 5  attachment 2: tint, reflection blur
    "reflections",                // 6  target 5
    "ping-pong",                  // 7  target 6
    "bloom 1/2",                  // 8  target 7
    "bloom 1/2 partner",          // 9
    "bloom 1/4",                  // 10
    "bloom 1/4 partner",          // 11
    "bloom 1/8 partner",          // 12 target 11
    "bloom 1/16",                 // 13
    "bloom 1/16 partner",         // 14
    "bloom 1/32",                 // 15
    "bloom 1/32 partner",         // 16
    "bloom 1/64",                 // 17
    "bloom 1/64 partner",         // 18
    "lens-dirt spots",            // 19 target 18
};

namespace {

// A fragment's file name without its folder and extension.
std::string FileStem(int32_t string) {
  for (const FragmentFile& file : FragmentFiles) {
    if (file.string != string) continue;
    std::string stem = file.path;
    stem = stem.substr(stem.rfind('/') + 1);
    return stem.substr(0, stem.rfind('.'));
  }
  return "fragment " + std::to_string(string);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string ProgramLabel(int program) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  std::string label = FileStem(SourceRecipe[recipe.first + recipe.count - 1]);
  const std::string settings = "Config";
  for (int i = 0; i + 1 < recipe.count; ++i) {
    const std::string stem = FileStem(SourceRecipe[recipe.first + i]);
    if (EndsWith(stem, settings)) label += ":" + stem.substr(0, stem.size() - settings.size());
  }
  return label;
}

bool IsPostPass(int pass) { return pass >= 10 && pass <= 45; }
