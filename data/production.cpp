/*
 * Builds the built-in graph as a Production from the compiled-in tables, keeps its pointer views
 * in step with its strings, and answers index questions about any production: textures from
 * targets, pass lists from listStorage, post passes and uniform names. MakeBuiltIn copies the
 * tables row by row, then calls RefreshViews to point stringPointers and the timeline at the
 * copies, and then RegisterDeclaredUniforms to name the uniforms the fragments declare.
 * stringPointers and timeline hold raw pointers into the production. After its strings or packed
 * timeline change, or after it is copied, RefreshViews must run again, as WithMaterialAfterMarch
 * does.
 */
#include "data/production.h"

#include <algorithm>
#include <cstring>

#include "data/glsl_uniforms.h"
#include "data/string_table.h"

namespace {

// A fragment's file name without its folder and extension.
std::string FileStem(const std::string& path) {
  // rfind's npos plus 1 wraps to 0, so a path with no '/' is kept whole.
  std::string stem = path.substr(path.rfind('/') + 1);
  return stem.substr(0, stem.rfind('.'));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A program is called after its last fragment, which holds main(); where it
// takes a world's settings, the world follows after a colon
// ("GBufferMain:WorldA"), as the three worlds build the same main fragment.
std::string ProgramLabel(const Production& production, const std::vector<int32_t>& fragments) {
  std::string label = FileStem(production.fragmentFiles[fragments.back()]);
  const std::string settings = "Config";
  // Every fragment before main: for fragments WorldAConfig then GBufferMain, the label is
  // "GBufferMain:WorldA".
  for (size_t i = 0; i + 1 < fragments.size(); ++i) {
    const std::string stem = FileStem(production.fragmentFiles[fragments[i]]);
    if (EndsWith(stem, settings)) label += ":" + stem.substr(0, stem.size() - settings.size());
  }
  return label;
}

// Tracks and pass constants name their uniforms by string index, so a
// uniform the table has no entry for is never sent and keeps its default for
// good. The depth of field's four focus settings are such uniforms in the
// demo (all 0, so both of its passes copy); compiled as constants, the
// gathers the driver would otherwise run under a false condition drop out.
bool DofFocusFixed() {
  // True only when none of the four names is in the string table; any one of them present makes it
  // false.
  for (const char* name : {"uSharpDist", "uSharpRange", "uBlurFalloff", "uMaxBlur"})
    for (int i = 0; i < StringCount; ++i)
      if (std::strcmp(StringTable[i], name) == 0) return false;
  return true;
}

Production MakeBuiltIn() {
  Production p;
  for (int i = 0; i < StringCount; ++i) {
    p.strings.push_back(StringTable[i]);
    // Every string starts with an empty file, so a string no FragmentFile row claims counts as a
    // uniform name, which UniformNameIndex relies on.
    p.fragmentFiles.push_back("");
  }
  for (const FragmentFile& file : FragmentFiles) p.fragmentFiles[file.string] = file.path;

  for (int t = 0; t < TargetCount; ++t) {
    const RenderTarget& d = RenderTargets[t];
    ProductionTarget row;
    row.name = d.name;
    row.attachments = d.attachments;
    row.width = d.width;
    row.height = d.height;
    // Row 0 is the screen, and its divisor is forced to 1.
    row.divisor = t == 0 ? 1 : d.divisor;
    row.once = d.isStatic != 0;
    // Copied only where the table has them; otherwise the list stays empty and TextureName falls
    // back to the target's name.
    for (int a = 0; d.attachmentNames && a < d.attachments; ++a) row.attachmentNames.push_back(d.attachmentNames[a]);
    p.targets.push_back(row);
  }
  const bool focusFixed = DofFocusFixed();
  for (int k = 0; k < ProgramCount; ++k) {
    ProductionProgram row;
    const ProgramRecipe& recipe = ProgramRecipes[k];
    row.fragments.assign(SourceRecipe + recipe.first, SourceRecipe + recipe.first + recipe.count);
    row.name = ProgramLabel(p, row.fragments);
    for (const int32_t fragment : row.fragments)
      if (fragment == DofLibraryFragment && focusFixed) row.defines.push_back("DOF_FOCUS_FIXED");
    p.programs.push_back(row);
  }
  for (int pass = 0; pass < PassCount; ++pass) {
    ProductionConstants constants;
    constants.count = PassConstantLists[pass].count;
    // Only `count` entries are copied; the rest stay zero-initialised.
    std::copy(PassConstantLists[pass].entries, PassConstantLists[pass].entries + constants.count, constants.entries);
    p.passes.push_back({Passes[pass].name, Passes[pass].program, Passes[pass].target, PassInputLists[pass], constants});
  }
  for (const PassList& list : PassLists) p.lists.push_back({list.name, list.start});
  p.listStorage.assign(PassListStorage, PassListStorage + PassListStorageSize);
  p.constantValues.assign(PassConstantValues, PassConstantValues + PassConstantValueCount);
  p.edgeClamped.assign(std::begin(EdgeClampedInputs), std::end(EdgeClampedInputs));
  p.reflectionTint = ReflectionTintTexture;
  // Must precede RegisterDeclaredUniforms, which reads the fragment texts through stringPointers.
  RefreshViews(p);
  RegisterDeclaredUniforms(p);
  return p;
}

}  // namespace

const Production& BuiltInGraph() {
  // Built on the first call and kept for the program's life.
  static const Production production = MakeBuiltIn();
  return production;
}

void RefreshViews(Production& production) {
  // Reserving MaxStrings means AddUniformName's pushes up to that limit never reallocate, so the
  // std::string objects, and the c_str pointers into short strings held inside them, stay where
  // they are.
  production.strings.reserve(MaxStrings);
  production.fragmentFiles.reserve(MaxStrings);
  production.stringPointers.reserve(MaxStrings);
  // Rebuilt from scratch, so that a copied production's pointers stop pointing into the source's
  // strings.
  production.stringPointers.clear();
  for (const std::string& text : production.strings) production.stringPointers.push_back(text.c_str());
  const PackedTimeline& packed = production.packed;
  // An empty packed timeline leaves the timeline as it is, which is how the built-in production
  // keeps the compiled-in tables.
  if (!packed.scenePassLists.empty()) {
    production.timeline = {int32_t(packed.scenePassLists.size()), packed.sceneBeats.data(), packed.scenePassLists.data(),
                           packed.sceneTracks.data(), packed.trackWords.data(), packed.keyPool.data(), nullptr,
                           int32_t(packed.trackWords.size()), int32_t(packed.keyPool.size())};
  }
  // The names are set in either case.
  production.timeline.names = production.stringPointers.data();
}

int TargetCountOf(const Production& production) { return int(production.targets.size()); }
int PassCountOf(const Production& production) { return int(production.passes.size()); }
int ProgramCountOf(const Production& production) { return int(production.programs.size()); }
int StringCountOf(const Production& production) { return int(production.strings.size()); }

int TextureCountOf(const Production& production) {
  int count = 0;
  // Starts at 1: the screen's attachments are not textures.
  for (size_t t = 1; t < production.targets.size(); ++t) count += production.targets[t].attachments;
  return count;
}

int TextureIndex(const Production& production, int target, int attachment) {
  int index = attachment;
  // Sums the attachments of targets 1 up to target − 1. With targets 1 and 2 holding 3 and 1
  // attachments, target 3's attachment 0 is texture 4.
  for (int t = 1; t < target; ++t) index += production.targets[t].attachments;
  return index;
}

int TargetOfTexture(const Production& production, int texture) {
  int first = 0;
  for (int t = 1; t < TargetCountOf(production); ++t) {
    const int count = production.targets[t].attachments;
    // A texture outside every target's range gives 0, the screen.
    if (texture >= first && texture < first + count) return t;
    first += count;
  }
  return 0;
}

const std::string& TextureName(const Production& production, int texture) {
  const int target = TargetOfTexture(production, texture);
  const ProductionTarget& holder = production.targets[target];
  if (holder.attachmentNames.empty()) return holder.name;
  return holder.attachmentNames[texture - TextureIndex(production, target, 0)];
}

ListEntries EntriesOf(const Production& production, int32_t list) {
  const int32_t first = PassListOrigin + list;
  // The word just before a list's first entry holds its entry count.
  return {first, first + production.listStorage[first - 1]};
}

int PassOfEntry(const Production& production, int32_t entry) { return production.listStorage[entry]; }

bool ListDrawsWith(const Production& production, int32_t list, int program) {
  const ListEntries entries = EntriesOf(production, list);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    if (production.passes[PassOfEntry(production, e)].program == program) return true;
  }
  return false;
}

int32_t PassListNamed(const Production& production, std::string_view name) {
  // The first list with the name wins.
  for (const ProductionList& list : production.lists)
    if (name == list.name) return list.start;
  return -1;
}

const char* PassListName(const Production& production, int32_t start) {
  for (const ProductionList& list : production.lists)
    if (start == list.start) return list.name.c_str();
  return nullptr;
}

namespace {

// With one list: from the first pass that reads an image drawn earlier in
// the frame (the picture the passes before it made) to the end.
bool InTheOneListsPost(const Production& production, int pass) {
  const ListEntries entries = EntriesOf(production, production.lists[0].start);
  std::vector<int32_t> drawn;  // targets drawn so far in the frame
  bool post = false;
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const ProductionPass& row = production.passes[size_t(PassOfEntry(production, e))];
    // Once `post` is set it is never reset, and the scan of inputs is skipped, so every pass after
    // the first post pass counts as post too.
    for (int32_t i = 0; i < row.inputs.count && !post; ++i) {
      const int32_t target = TargetOfTexture(production, row.inputs.textures[i]);
      // A target drawn only once, at loading, does not make a pass post.
      post = std::find(drawn.begin(), drawn.end(), target) != drawn.end() && !production.targets[size_t(target)].once;
    }
    if (post && PassOfEntry(production, e) == pass) return true;
    // Recorded after the check, so that a pass never counts its own target as drawn earlier.
    drawn.push_back(row.target);
  }
  return false;
}

}  // namespace

bool IsPostPass(const Production& production, int pass) {
  if (production.lists.empty()) return false;
  if (production.lists.size() == 1) return InTheOneListsPost(production, pass);
  // Walk the lists' ends back together while they hold the same pass.
  const ListEntries first = EntriesOf(production, production.lists[0].start);
  // Compares the last entries of all lists, then the ones before them, and stops with false at the
  // first mismatch. With lists ending 7 8 9 and 3 8 9, the passes 9 and 8 are post, and 7 is not.
  for (int32_t back = 1; back <= first.end - first.first; ++back) {
    const int candidate = PassOfEntry(production, first.end - back);
    for (const ProductionList& list : production.lists) {
      const ListEntries entries = EntriesOf(production, list.start);
      if (entries.end - entries.first < back || PassOfEntry(production, entries.end - back) != candidate) return false;
    }
    if (candidate == pass) return true;
  }
  return false;
}

int32_t UniformNameIndex(const Production& production, std::string_view name) {
  for (int i = 0; i < StringCountOf(production); ++i)
    if (production.fragmentFiles[i].empty() && production.strings[i] == name) return i;
  return -1;
}

int32_t AddUniformName(Production& production, std::string_view name) {
  const int32_t known = UniformNameIndex(production, name);
  if (known >= 0) return known;
  // Keeps the growth inside the room that RefreshViews reserved.
  if (StringCountOf(production) >= MaxStrings) return -1;
  production.strings.emplace_back(name);
  production.fragmentFiles.emplace_back();
  // Adds just the new pointer; the earlier ones stay valid, because the reserve keeps strings from
  // moving.
  production.stringPointers.push_back(production.strings.back().c_str());
  return StringCountOf(production) - 1;
}

bool RegisterDeclaredUniforms(Production& production) {
  // The camera's two tracks, which move the view matrix.
  for (const char* camera : {"uOrigin", "uAngles"}) {
    if (AddUniformName(production, camera) < 0) return false;
  }
  UniformDeclarations declared;
  for (int i = 0; i < StringCountOf(production); ++i) {
    // Only fragment texts are read; uniform names are skipped.
    if (!production.fragmentFiles[size_t(i)].empty()) AddUniformDeclarations(production.stringPointers[size_t(i)], declared);
  }
  for (const auto& [name, uniform] : declared) {
    // Types no track can drive, such as samplers, get no name. The map hands names over in sorted
    // order, and they are added in that order.
    if (uniform.components > 0 && AddUniformName(production, name) < 0) return false;
  }
  return true;
}

std::string MusicPath(const Production& production) {
  // With no folder, the path is used as given, relative to the working folder.
  if (production.music.empty() || production.folder.empty()) return production.music;
  return production.folder + "/" + production.music;
}

// Taken by value, so the caller's production is left unchanged.
Production WithMaterialAfterMarch(Production production, bool after) {
  const std::string line = "#define MATERIAL_AFTER_MARCH\n";
  const std::string configSuffix = "Config.glsl";
  for (size_t i = 0; i < production.strings.size(); ++i) {
    const std::string& file = production.fragmentFiles[i];
    if (file.size() < configSuffix.size() ||
        file.compare(file.size() - configSuffix.size(), configSuffix.size(), configSuffix) != 0) {
      continue;
    }
    std::string& text = production.strings[i];
    // Any existing line is removed first, so repeated calls never add it twice; with `after`, it
    // is then appended at the end of the text.
    if (const size_t at = text.find(line); at != std::string::npos) text.erase(at, line.size());
    if (after) text += line;
  }
  // The edits may move the strings' texts, and the production is a copy, so its views are rebuilt.
  RefreshViews(production);
  return production;
}
