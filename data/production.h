// A production: everything the engine plays, held as data. Its tempo, the
// size it is made for and its music; its render graph (targets, programs
// made of shader fragments, passes, pass lists); the string table the
// programs' fragments and the tracks' uniform names are numbered in; and the
// timeline its scenes play. The demo is the built-in production
// (BuiltInProduction, made from the compiled-in tables); a production folder
// reads into the same form (data/production_folder.h).
//
// Everything refers to everything else by index, as the built-in tables do:
// a pass names its program and target by row, reads textures by their index
// (TextureIndex), a pass list is a run of entries of listStorage (EntriesOf),
// and a track or pass constant names its uniform by string index. Rows carry
// their names for where a person reads about them. The limits below hold for
// every production: the engine keeps its per-object state in arrays of these
// sizes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/render_graph.h"
#include "data/timeline_builder.h"
#include "timeline/timeline.h"

constexpr double BeatsPerMinute = 146;
// The clock's rate, as the 32-bit float the engine multiplies by (2.4333334).
constexpr float BeatsPerSecond = float(BeatsPerMinute / 60);

constexpr int ProductionWidth = 1280;
constexpr int ProductionHeight = 720;
// Looked for in the working folder.
constexpr const char* ProductionMusic = "marvolt4.mp3";

// What any production may hold at most.
constexpr int MaxTargets = 64;         // the screen included
constexpr int MaxTextures = 128;
constexpr int MaxPasses = 512;
constexpr int MaxPrograms = 128;
constexpr int MaxStrings = 512;        // fragments and uniform names together
constexpr int MaxListStorage = 2048;   // every list's count and entries
static_assert(TargetCount <= MaxTargets && TextureCount <= MaxTextures && PassCount <= MaxPasses &&
                  ProgramCount <= MaxPrograms && StringCount <= MaxStrings && PassListStorageSize <= MaxListStorage,
              "the built-in production fits every limit");

// How a target's images store their texels.
enum TargetFormat : int32_t { FormatRgba32F, FormatRgba16F, FormatRgba8 };

struct ProductionTarget {
  std::string name;        // "G-buffer"; the screen is row 0
  int32_t attachments = 1; // 1 to MaxAttachments
  int32_t width = 0;       // 0: the screen's size
  int32_t height = 0;      // read only when width is non-zero
  int32_t divisor = 1;     // both dimensions are divided by it, truncating
  bool once = false;       // drawn only in the precalc frame, at loading
  TargetFormat format = FormatRgba32F;
  // Where the attachments hold different things, their names in order;
  // empty where the one image takes the target's name.
  std::vector<std::string> attachmentNames;
};

struct ProductionProgram {
  std::string name;               // "GradeMain", "GBufferMain:WorldA"
  std::vector<int32_t> fragments; // string indices, in the order compiled
  // #define lines put right after the first fragment's #version line
  // ("DOF_FOCUS_FIXED", "STEPS 64").
  std::vector<std::string> defines;
};

// A pass's constant uniforms; offsets index the production's constantValues.
constexpr int MaxConstantsPerPass = 8;
struct ProductionConstants {
  int32_t count = 0;
  PassConstant entries[MaxConstantsPerPass] = {};
};

struct ProductionPass {
  std::string name;  // "tone mapping and grading"
  int32_t program = 0;
  int32_t target = 0;
  PassInputs inputs = {};        // input i goes to unit i and uImages[i]
  ProductionConstants constants;
};

struct ProductionList {
  std::string name;  // "A"
  int32_t start;     // its first entry is listStorage[ListOrigin + start]
};

struct Production {
  std::string name = "beatmarch";
  double beatsPerMinute = BeatsPerMinute;
  float beatsPerSecond = BeatsPerSecond;
  int width = ProductionWidth;
  int height = ProductionHeight;
  std::string music = ProductionMusic;  // a path; "" for none
  // Where a production folder holds the timeline, and the folder inside it
  // that fragmentFiles are relative to: "shaders" for the demo, whose paths
  // are those of the repository's shaders/ folder; "" for a folder read.
  std::string timelineFile = "timeline.toml";
  std::string shaderFolder = "shaders";
  // The folder it was read from, which `music` is relative to; "" for the
  // demo, whose music is looked for in the working folder.
  std::string folder;

  std::vector<ProductionTarget> targets;  // 0: the screen
  std::vector<ProductionProgram> programs;
  std::vector<ProductionPass> passes;
  std::vector<ProductionList> lists;
  // Each list is its entry count followed by its passes; a list's start
  // indexes from ListOrigin (see EntriesOf).
  std::vector<int32_t> listStorage;
  std::vector<float> constantValues;

  // The fragments' texts and the uniform names, by string index, with the
  // table as the engine and the timeline read it (stringPointers[i] is
  // strings[i]'s text). A fragment's file, relative to the production's
  // shader folder, is fragmentFiles[i]; a name's is "".
  std::vector<std::string> strings;
  std::vector<const char*> stringPointers;
  std::vector<std::string> fragmentFiles;

  // Inputs read through an edge-clamped sampler while a bound holds (see
  // render_graph.h); the built-in production's lens pass.
  std::vector<EdgeClampedInput> edgeClamped;
  // The texture whose non-zero texels say that a world reflects, which the
  // pass plan follows (graph/pass_plan.h); -1 for no plan.
  int32_t reflectionTint = -1;

  // The timeline the engine walks. Its names are stringPointers; it points
  // into `packed` for a production read from files, into the compiled-in
  // tables for the built-in one (whose `packed` is empty).
  PackedTimeline packed;
  Timeline timeline = {};
};

// Where the music is to be opened: `music` in the production's folder.
std::string MusicPath(const Production& production);

// The demo, as the binary carries it. Made once, on first use.
const Production& BuiltInProduction();
// The same without its timeline: what the timeline's packer, which makes the
// built-in timeline, reads timelines against.
const Production& BuiltInGraph();

// Points stringPointers at strings, and the timeline at `packed` (when it
// holds one) and its names at stringPointers: after the strings or the
// packed timeline changed, or the production was copied or moved.
void RefreshViews(Production& production);

// `production` with every world's configuration (a fragment file named
// *Config.glsl) asking for the material once after the march, or none of
// them: the tracer's two forms side by side, for its study and its tests.
Production WithMaterialAfterMarch(Production production, bool after);

int TargetCountOf(const Production& production);
int TextureCountOf(const Production& production);
int PassCountOf(const Production& production);
int ProgramCountOf(const Production& production);
int StringCountOf(const Production& production);

// Index into the textures of attachment `attachment` of target `target`:
// the targets' attachments counted in target order.
int TextureIndex(const Production& production, int target, int attachment);
// The target that texture `texture` is an attachment of; 0 for none.
int TargetOfTexture(const Production& production, int texture);
// A single attachment takes its target's name ("bloom 1/2"); the G-buffer's
// say what the G-buffer pass writes there ("G-buffer hit point").
const std::string& TextureName(const Production& production, int texture);

// A pass list's entries: the indices of listStorage from `first` up to
// `end`, each holding a pass (PassOfEntry). The plan and the studio know an
// entry by its index. Nothing but these reads listStorage.
ListEntries EntriesOf(const Production& production, int32_t list);
int PassOfEntry(const Production& production, int32_t entry);
// Whether a pass of the list draws with `program`.
bool ListDrawsWith(const Production& production, int32_t list, int program);
// The start of the list named `name`; -1 when no list has that name.
int32_t PassListNamed(const Production& production, std::string_view name);
// The name of the list that starts at `start`; null when none starts there.
const char* PassListName(const Production& production, int32_t start);

// Post-processing: the passes that every pass list ends with alike (from
// the edge antialiasing to the grading, in the demo); in a production of one
// list, its passes from the first that reads an image drawn earlier in the
// frame.
bool IsPostPass(const Production& production, int pass);
// The string index of `name` among the production's uniform names (any
// string that is not a fragment); -1 when it has none.
int32_t UniformNameIndex(const Production& production, std::string_view name);
// The same, adding the name when the production has none of it yet; -1 when
// the strings are full (MaxStrings). The strings never move while they
// grow (RefreshViews reserves room for all), so that a timeline that reads
// them keeps its names.
int32_t AddUniformName(Production& production, std::string_view name);
// Gives every float and vector uniform that a program's fragments declare,
// and the camera's tracks (uOrigin, uAngles), a name among the strings, so
// that a timeline may drive it. False when the strings are full.
bool RegisterDeclaredUniforms(Production& production);
