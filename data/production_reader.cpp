/*
 * Turns the text of production.toml and the texts of the files it names into a Production, or into
 * the first refusal as one located line. A Reader carries the input, the production being filled
 * and the name-to-index maps. ReadRoot reads the header, then the targets (after a screen row at
 * index 0), the texture names, the programs and the passes; ReadListsAndShortcuts then reads the
 * lists, the edge_clamped entries and reflection_tint. That order matters because each part looks
 * up names only from the parts read before it. ReadProductionText fills a fresh Production and
 * moves it into the caller's only when the timeline also reads, and the folder and shader-file
 * readers wrap it with file reads.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "data/printable.h"
#include "data/production_folder.h"
#include "data/timeline_file.h"
#include "data/toml_reading.h"
#include "platform/regular_file.h"

namespace {

// What a refusal names before its cause: `target "bloom 1/2": `.
std::string RowWhere(const char* table, const std::string& name) {
  return std::string(table) + " \"" + ShownInput(name) + "\": ";
}

std::string Quoted(std::string_view text) { return "\"" + ShownInput(std::string(text)) + "\""; }


// The state of one reading. The references are borrowed from ReadProductionText's arguments and
// locals, so a Reader must not outlive that call.
struct Reader {
  const std::string& file;  // production.toml, as messages name it
  const std::vector<FolderFile>& files;
  const std::string& dirName;
  Production& production;
  std::string problem;  // the first refusal; nothing more is read after it

  // Names of what the passes and lists refer to.
  std::map<std::string, int32_t> targets, textures, programs, passes;
  // Each shader path maps to its index in production.strings, so that a file named by several
  // programs is stored once.
  std::map<std::string, int32_t> fragments;  // by path

  // Only the first refusal is kept, so a caller that ignores a false return cannot hide the
  // original cause. It always returns false, which lets callers write `return r.Refuse(...)` and
  // `!required || r.Refuse(...)`.
  bool Refuse(const toml::source_region& at, const std::string& where, const std::string& what) {
    if (problem.empty()) problem = TomlPlace(file, at) + where + what;
    return false;
  }
};

// ---- Values ----

bool ReadString(Reader& r, const toml::table& table, const char* key, const std::string& where, bool required,
                std::string& value) {
  const toml::node* node = table.get(key);
  // A missing optional key returns true and leaves `value` as it was, so callers put the default
  // in `value` before the call (see the timeline in ReadHeader).
  if (!node) return !required || r.Refuse(table.source(), where, std::string("no ") + key);
  if (!node->is_string()) return r.Refuse(node->source(), where, std::string(key) + " must be text in quotes");
  value = node->as_string()->get();
  return true;
}

bool ReadName(Reader& r, const toml::table& table, const std::string& where, std::string& name) {
  if (!ReadString(r, table, "name", where, true, name)) return false;
  // The key is known to exist here because ReadString succeeded with `required` set, so the
  // get("name") dereference has a node.
  if (name.empty()) return r.Refuse(table.get("name")->source(), where, "name is empty");
  // Names appear in the --profile CSV and in messages: printable, no quote,
  // no separator.
  for (const char c : name) {
    // The byte is cast to unsigned before the test, so bytes from 0x80 up, such as UTF-8 letters,
    // pass and only ASCII controls and DEL are refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"' || c == ',' || c == '\\') {
      return r.Refuse(table.get("name")->source(), where,
                      "name " + Quoted(name) + " holds a control character, a quote, a backslash or a comma");
    }
  }
  return true;
}

bool ReadInteger(Reader& r, const toml::node& node, const std::string& where, const std::string& what, int64_t low,
                 int64_t high, int32_t& value) {
  const auto* integer = node.as_integer();
  // A floating-point value has no as_integer, so `2.0` is refused like text. The bounds are
  // inclusive and are tested on the 64-bit value before it is narrowed at the next step.
  if (!integer || integer->get() < low || integer->get() > high) {
    return r.Refuse(node.source(), where,
                    what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  value = int32_t(integer->get());
  return true;
}

bool ReadFloat(Reader& r, const toml::node& node, const std::string& where, const std::string& what, float& value) {
  double number = 0;
  // A whole number such as `tempo = 120` is accepted as well as `120.0`.
  if (const auto* integer = node.as_integer()) {
    number = double(integer->get());
  } else if (const auto* real = node.as_floating_point()) {
    number = real->get();
  } else {
    return r.Refuse(node.source(), where, what + " must be a number");
  }
  // TOML allows inf and nan, and both are refused here. The 1e18 bound is far inside float's
  // range, so the conversion below stays finite.
  if (!std::isfinite(number) || std::fabs(number) > 1e18) {
    return r.Refuse(node.source(), where, what + " must be a finite number within -1e18 to 1e18");
  }
  value = float(number);
  return true;
}

const toml::array* ArrayOf(Reader& r, const toml::table& table, const char* key, const std::string& where,
                           const std::string& what) {
  const toml::node* node = table.get(key);
  // The result is null both when the key is absent and when it is not an array. Only the second
  // case sets r.problem, which is why callers test r.problem right after calling.
  if (!node) return nullptr;
  const toml::array* array = node->as_array();
  if (!array) r.Refuse(node->source(), where, std::string(key) + " must be " + what);
  return array;
}

// A name not used before among `known`, which then knows it as `index`.
bool Introduce(Reader& r, std::map<std::string, int32_t>& known, const toml::table& table, const std::string& where,
               const std::string& name, const char* kind, int32_t index) {
  // emplace never replaces an earlier entry, so the first table with a name keeps its index and
  // the second one is refused.
  if (!known.emplace(name, index).second) {
    return r.Refuse(table.get("name")->source(), where, "another " + std::string(kind) + " has the name " + Quoted(name));
  }
  return true;
}

// ---- The file's parts ----

bool ReadHeader(Reader& r, const toml::table& root) {
  Production& p = r.production;
  if (!ReadString(r, root, "name", "", true, p.name)) return false;
  const toml::node* tempo = root.get("tempo");
  if (!tempo) return r.Refuse(root.source(), "", "no tempo (beats per minute)");
  float bpm = 0;
  if (!ReadFloat(r, *tempo, "", "tempo", bpm)) return false;
  // After ReadFloat only finite values reach this line, and the range is then narrowed to 1..1000.
  // For example, 120 beats per minute gives beatsPerSecond 2.
  if (!(bpm >= 1 && bpm <= 1000)) return r.Refuse(tempo->source(), "", "tempo must lie from 1 to 1000 beats per minute");
  p.beatsPerMinute = double(bpm);
  p.beatsPerSecond = float(double(bpm) / 60);
  // Cleared so that a file without `music` leaves the production with no music, whatever the
  // Production held before.
  p.music.clear();
  if (!ReadString(r, root, "music", "", false, p.music)) return false;
  if (!p.music.empty()) {
    if (const std::string why = ProductionPathProblem(p.music); !why.empty()) {
      return r.Refuse(root.get("music")->source(), "", "music " + Quoted(p.music) + " " + why);
    }
  }
  // The default goes in first because an absent `timeline` key leaves the value untouched. The
  // default is also path-checked like a given path.
  p.timelineFile = DefaultTimelineFile;
  if (!ReadString(r, root, "timeline", "", false, p.timelineFile)) return false;
  if (const std::string why = ProductionPathProblem(p.timelineFile); !why.empty()) {
    return r.Refuse(root.get("timeline")->source(), "", "timeline " + Quoted(p.timelineFile) + " " + why);
  }
  // `size` is optional: without it p.width and p.height keep their earlier values. With it, both
  // must be whole numbers from 16 to 16384.
  if (const toml::node* size = root.get("size")) {
    const toml::array* pair = size->as_array();
    if (!pair || pair->size() != 2) return r.Refuse(size->source(), "", "size must be [width, height]");
    if (!ReadInteger(r, *pair->get(0), "", "size's width", 16, 16384, p.width) ||
        !ReadInteger(r, *pair->get(1), "", "size's height", 16, 16384, p.height)) {
      return false;
    }
  }
  return true;
}

bool ReadTargetSize(Reader& r, const toml::node& size, const std::string& where, ProductionTarget& target) {
  // A pair sets a fixed size in pixels (each side from 1). Otherwise a string is expected:
  // "screen", or "1/N", which sets the divisor.
  if (const toml::array* pair = size.as_array()) {
    if (pair->size() != 2) return r.Refuse(size.source(), where, "size must be \"screen\", \"1/N\" or [width, height]");
    return ReadInteger(r, *pair->get(0), where, "size's width", 1, 16384, target.width) &&
           ReadInteger(r, *pair->get(1), where, "size's height", 1, 16384, target.height);
  }
  const std::string text = size.value_or(std::string());
  // "screen" changes nothing, so the target keeps the size fields of a default ProductionTarget.
  if (text == "screen") return true;
  int divisor = 0;
  char end = 0;
  // sscanf must return exactly 1 (so no character follows the number), and the text must equal its
  // own rebuilt form. For example, "1/4" gives divisor 4; "1/4x" scans 2 items; "1/04" and "1/+4"
  // scan but fail the comparison.
  if (text.rfind("1/", 0) == 0 && std::sscanf(text.c_str() + 2, "%d%c", &divisor, &end) == 1 && divisor >= 1 &&
      divisor <= 1024 && text == "1/" + std::to_string(divisor)) {
    target.divisor = divisor;
    return true;
  }
  return r.Refuse(size.source(), where, "size must be \"screen\", \"1/N\" (N from 1 to 1024) or [width, height]");
}

// `index` is the target's place in production.targets, which is one more than its place in the
// file because index 0 is the screen.
bool ReadTarget(Reader& r, const toml::node& node, int32_t index) {
  const toml::table* table = node.as_table();
  if (!table) return r.Refuse(node.source(), "", "a target must be a table ([[target]])");
  ProductionTarget target;
  if (!ReadName(r, *table, "target: ", target.name)) return false;
  const std::string where = RowWhere("target", target.name);
  // "screen" is what passes name as their target when they draw to the window, so no target may
  // take that name.
  if (target.name == "screen") {
    return r.Refuse(table->get("name")->source(), where, "the screen is there already: give a target another name");
  }
  // The name is registered before the other keys are checked, so a duplicate name is reported even
  // when the table has other problems.
  if (!Introduce(r, r.targets, *table, where, target.name, "target", index)) return false;
  if (const toml::key* unknown = UnknownKey(*table, {"name", "size", "format", "attachments", "once"})) {
    return r.Refuse(unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }
  if (const toml::node* size = table->get("size"); size && !ReadTargetSize(r, *size, where, target)) return false;
  if (const toml::node* format = table->get("format")) {
    // value_or gives an empty string for a non-string value, which matches no format and is
    // refused with the same message.
    const std::string text = format->value_or(std::string());
    const struct {
      const char* name;
      TargetFormat format;
    } formats[] = {{"rgba32f", FormatRgba32F}, {"rgba16f", FormatRgba16F}, {"rgba8", FormatRgba8}};
    bool known = false;
    for (const auto& f : formats) {
      if (text == f.name) {
        target.format = f.format;
        known = true;
      }
    }
    if (!known) return r.Refuse(format->source(), where, "format must be \"rgba32f\", \"rgba16f\" or \"rgba8\"");
  }
  if (const toml::node* once = table->get("once")) {
    if (!once->is_boolean()) return r.Refuse(once->source(), where, "once must be true or false");
    target.once = once->as_boolean()->get();
  }
  if (const toml::node* attachments = table->get("attachments")) {
    // An array names each image: 2 to MaxAttachments non-empty strings. Each name then becomes a
    // texture name in NameTextures.
    if (const toml::array* names = attachments->as_array()) {
      if (names->size() < 2 || names->size() > size_t(MaxAttachments)) {
        return r.Refuse(attachments->source(), where,
                        "attachments must name 2 to " + std::to_string(MaxAttachments) +
                            " images (a target of one image is named after it)");
      }
      for (size_t a = 0; a < names->size(); ++a) {
        // value<std::string>() tests that the element is a string before as_string is
        // dereferenced.
        const std::string* name = names->get(a)->value<std::string>() ? &names->get(a)->as_string()->get() : nullptr;
        if (!name || name->empty()) {
          return r.Refuse(names->get(a)->source(), where, "an attachment's name must be text in quotes");
        }
        target.attachmentNames.push_back(*name);
      }
      target.attachments = int32_t(names->size());
    } else if (!ReadInteger(r, *attachments, where, "attachments", 1, MaxAttachments, target.attachments)) {
      return false;
    } else if (target.attachments > 1) {
      for (int32_t a = 0; a < target.attachments; ++a) {
        target.attachmentNames.push_back(target.name + " " + std::to_string(a));
      }
    }
  }
  // Targets are pushed in file order, so each lands at the index given to Introduce.
  r.production.targets.push_back(target);
  return true;
}

// The texture names: a target of one image is named after it, a target of
// several after its attachments.
bool NameTextures(Reader& r, const toml::array* list) {
  // Texture indices count up across every image of every target in order, skipping the screen
  // (which has 0 attachments). For example, target A (one image) and B (3 attachments) give A=0
  // and B's images 1, 2 and 3.
  int32_t texture = 0;
  for (size_t t = 1; t < r.production.targets.size(); ++t) {
    const ProductionTarget& target = r.production.targets[t];
    // The file's array has no screen row, so target t is element t - 1. This relies on every
    // target having been pushed in file order.
    const toml::node& node = *list->get(t - 1);
    for (int32_t a = 0; a < target.attachments; ++a, ++texture) {
      const std::string& name = target.attachmentNames.empty() ? target.name : target.attachmentNames[size_t(a)];
      // Target names were only checked against other targets; this check also catches an
      // attachment name that equals a target name or another attachment's name.
      if (!r.textures.emplace(name, texture).second) {
        return r.Refuse(node.source(), RowWhere("target", target.name),
                        "another target or attachment has the name " + Quoted(name));
      }
    }
  }
  return true;
}

// The first program to name a path copies that file's text into production.strings and records the
// path in fragmentFiles; later programs reuse the same index.
int32_t FragmentOf(Reader& r, const std::string& path) {
  const auto known = r.fragments.find(path);
  if (known != r.fragments.end()) return known->second;
  for (const FolderFile& file : r.files) {
    if (file.path != path) continue;
    // strings and fragmentFiles are pushed together, so index i holds the text and the path of the
    // same file.
    const int32_t index = int32_t(r.production.strings.size());
    r.production.strings.push_back(file.text);
    r.production.fragmentFiles.push_back(path);
    r.fragments.emplace(path, index);
    return index;
  }
  // -1 means the path is not among `files`, which is the case when the folder read found the file
  // missing.
  return -1;
}

// `index` is the program's file position, which matches its place in production.programs because a
// failed program stops all reading.
bool ReadProgram(Reader& r, const toml::node& node, int32_t index) {
  const toml::table* table = node.as_table();
  if (!table) return r.Refuse(node.source(), "", "a program must be a table ([[program]])");
  ProductionProgram program;
  if (!ReadName(r, *table, "program: ", program.name)) return false;
  const std::string where = RowWhere("program", program.name);
  if (!Introduce(r, r.programs, *table, where, program.name, "program", index)) return false;
  if (const toml::key* unknown = UnknownKey(*table, {"name", "files", "defines"})) {
    return r.Refuse(unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }
  const toml::array* files = ArrayOf(r, *table, "files", where, "a list of shader files");
  // ArrayOf's null result is ambiguous; a set problem means `files` exists but is not an array.
  if (!r.problem.empty()) return false;
  if (!files || files->empty()) {
    return r.Refuse(files ? files->source() : table->source(), where, "no files: a program is one or more shader files");
  }
  for (size_t f = 0; f < files->size(); ++f) {
    const toml::node& entry = *files->get(f);
    if (!entry.is_string()) return r.Refuse(entry.source(), where, "a file must be a path in quotes");
    const std::string& path = entry.as_string()->get();
    if (const std::string why = ProductionPathProblem(path); !why.empty()) {
      return r.Refuse(entry.source(), where, "file " + Quoted(path) + " " + why);
    }
    // A program's fragments are indices into production.strings, in the order listed, so the
    // driver can join them in that order.
    const int32_t fragment = FragmentOf(r, path);
    if (fragment < 0) {
      return r.Refuse(entry.source(), where, "no shader file " + Quoted(path) + " in " + Printable(r.dirName));
    }
    program.fragments.push_back(fragment);
  }
  // Only the first file needs the #version line, since it leads the joined source. fragments[0]
  // exists because an empty list was refused above.
  if (r.production.strings[size_t(program.fragments[0])].rfind("#version", 0) != 0) {
    return r.Refuse(files->get(0)->source(), where,
                    "the first file must begin with its #version line (\"#version 410\", the desktop dialect)");
  }
  // `defines` is optional; a non-array value sets r.problem, which the return at the end of this
  // function reports.
  if (const toml::array* defines = ArrayOf(r, *table, "defines", where, "a list of \"NAME\" or \"NAME VALUE\"")) {
    for (size_t d = 0; d < defines->size(); ++d) {
      const toml::node& entry = *defines->get(d);
      const std::string text = entry.value_or(std::string());
      // A define must be a string on one line and begin with a letter or '_'. value_or turns any
      // non-string into "", which is refused here.
      const bool usable = !text.empty() && text.find('\n') == std::string::npos && text.find('\r') == std::string::npos &&
                          (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_');
      if (!usable) return r.Refuse(entry.source(), where, "a define must be \"NAME\" or \"NAME VALUE\" on one line");
      program.defines.push_back(text);
    }
  }
  // This catches a `defines` key of the wrong type, which returned null from ArrayOf and set
  // r.problem. The program is pushed only when nothing was refused.
  return r.problem.empty() && (r.production.programs.push_back(program), true);
}

// Each key of the table names a uniform, and its value is one number or 1 to 4 numbers. The values
// are appended to production.constantValues and recorded in the pass as (uniform, offset,
// component count).
bool ReadConstants(Reader& r, const toml::node& node, const std::string& where, ProductionPass& pass) {
  const toml::table* table = node.as_table();
  if (!table) return r.Refuse(node.source(), where, "constants must be a table of uniform = value");
  // Checking the count first keeps every entries[count++] below inside the pass's fixed array.
  if (table->size() > size_t(MaxConstantsPerPass)) {
    return r.Refuse(node.source(), where, "more than " + std::to_string(MaxConstantsPerPass) + " constants");
  }
  // In the file's order.
  std::vector<std::pair<const toml::key*, const toml::node*>> entries;
  for (auto&& [key, value] : *table) entries.push_back({&key, &value});
  // The table iterates in key order, not in the file's order, so entries are sorted by source
  // position. That makes refusals and the order of the pool follow the file.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return TomlBefore(a.first->source(), b.first->source()); });
  for (const auto& [key, value] : entries) {
    const std::string name(key->str());
    float values[4] = {};
    int32_t components = 1;
    // For example, `tint = [1, 0.5, 0]` gives 3 components, while `gain = 2` gives 1 component in
    // values[0].
    if (const toml::array* vector = value->as_array()) {
      if (vector->size() < 1 || vector->size() > 4) {
        return r.Refuse(value->source(), where, "constant " + Quoted(name) + " must be a number or 1 to 4 numbers");
      }
      components = int32_t(vector->size());
      for (size_t c = 0; c < vector->size(); ++c) {
        if (!ReadFloat(r, *vector->get(c), where, "constant " + Quoted(name), values[c])) return false;
      }
    } else if (!ReadFloat(r, *value, where, "constant " + Quoted(name), values[0])) {
      return false;
    }
    // A uniform name is shared across passes and edge_clamped entries; a negative result means the
    // production's table of names is full.
    const int32_t uniform = AddUniformName(r.production, name);
    if (uniform < 0) return r.Refuse(key->source(), where, "more uniform names than a production may hold");
    std::vector<float>& pool = r.production.constantValues;
    // The offset is the pool's size before the insert, so the entry points at the values appended
    // next.
    pass.constants.entries[pass.constants.count++] = {uniform, int32_t(pool.size()), components};
    pool.insert(pool.end(), values, values + components);
  }
  return true;
}

// Programs, targets and texture names are all complete before the first pass is read (see
// ReadRoot), so each lookup here sees every declaration whatever its place in the file.
bool ReadPass(Reader& r, const toml::node& node, int32_t index) {
  const toml::table* table = node.as_table();
  if (!table) return r.Refuse(node.source(), "", "a pass must be a table ([[pass]])");
  ProductionPass pass;
  if (!ReadName(r, *table, "pass: ", pass.name)) return false;
  const std::string where = RowWhere("pass", pass.name);
  if (!Introduce(r, r.passes, *table, where, pass.name, "pass", index)) return false;
  if (const toml::key* unknown = UnknownKey(*table, {"name", "program", "target", "inputs", "constants"})) {
    return r.Refuse(unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }
  std::string program, target;
  if (!ReadString(r, *table, "program", where, true, program) || !ReadString(r, *table, "target", where, true, target)) {
    return false;
  }
  const auto knownProgram = r.programs.find(program);
  if (knownProgram == r.programs.end()) {
    return r.Refuse(table->get("program")->source(), where, "no program is named " + Quoted(program));
  }
  pass.program = knownProgram->second;
  // A pass that draws to "screen" keeps the ProductionPass default target, which the self-read
  // test below treats as 0, the screen row.
  if (target != "screen") {
    const auto knownTarget = r.targets.find(target);
    if (knownTarget == r.targets.end()) {
      return r.Refuse(table->get("target")->source(), where, "no target is named " + Quoted(target) + " (nor is it \"screen\")");
    }
    pass.target = knownTarget->second;
  }
  if (const toml::array* inputs = ArrayOf(r, *table, "inputs", where, "a list of texture names")) {
    if (inputs->size() > size_t(MaxPassInputs)) {
      return r.Refuse(inputs->source(), where, "more than " + std::to_string(MaxPassInputs) + " inputs");
    }
    for (size_t i = 0; i < inputs->size(); ++i) {
      // A non-string input becomes "", which matches no texture and is reported as unnamed.
      const std::string name = inputs->get(i)->value_or(std::string());
      const auto texture = r.textures.find(name);
      if (texture == r.textures.end()) {
        return r.Refuse(inputs->get(i)->source(), where, "input " + std::to_string(i) + ": no target or attachment is named " + Quoted(name));
      }
      // A pass may not sample an image of the target it writes. The screen has no textures, so
      // that case is skipped.
      if (pass.target != 0 && TargetOfTexture(r.production, texture->second) == pass.target) {
        return r.Refuse(inputs->get(i)->source(), where,
                        "input " + std::to_string(i) + " " + Quoted(name) + " is an image of the target it draws into");
      }
      // The count was bounded against MaxPassInputs above, so this write stays in range.
      pass.inputs.textures[pass.inputs.count++] = texture->second;
    }
  }
  // This catches an `inputs` key of the wrong type, which ArrayOf reported without returning an
  // array.
  if (!r.problem.empty()) return false;
  if (const toml::node* constants = table->get("constants"); constants && !ReadConstants(r, *constants, where, pass)) {
    return false;
  }
  r.production.passes.push_back(pass);
  return true;
}

// Whether some pass of the list draws into `target`.
bool ListDraws(const Production& p, const std::vector<int32_t>& passes, int32_t target) {
  // This is a linear scan, and a screen target (0) counts too.
  for (const int32_t pass : passes)
    if (p.passes[size_t(pass)].target == target) return true;
  return false;
}

// List names go into a set of their own: nothing in this file refers to a list by name, so they
// need no index.
bool ReadList(Reader& r, const toml::node& node, std::set<std::string>& names) {
  const toml::table* table = node.as_table();
  if (!table) return r.Refuse(node.source(), "", "a list must be a table ([[list]])");
  ProductionList list;
  if (!ReadName(r, *table, "list: ", list.name)) return false;
  const std::string where = RowWhere("list", list.name);
  if (!names.insert(list.name).second) {
    return r.Refuse(table->get("name")->source(), where, "another list has the name " + Quoted(list.name));
  }
  if (const toml::key* unknown = UnknownKey(*table, {"name", "passes"})) {
    return r.Refuse(unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }
  const toml::array* passes = ArrayOf(r, *table, "passes", where, "a list of pass names");
  // A set problem means `passes` exists but is not an array.
  if (!r.problem.empty()) return false;
  if (!passes || passes->empty()) return r.Refuse(table->source(), where, "no passes");
  std::vector<int32_t> entries;
  // The same pass may appear more than once in a list; each occurrence is kept in order.
  for (size_t e = 0; e < passes->size(); ++e) {
    const std::string name = passes->get(e)->value_or(std::string());
    const auto pass = r.passes.find(name);
    if (pass == r.passes.end()) return r.Refuse(passes->get(e)->source(), where, "no pass is named " + Quoted(name));
    entries.push_back(pass->second);
  }
  // Every image a pass reads is drawn by a pass of the list: earlier in the
  // frame, at loading (a target drawn once), or in the frame before.
  const Production& p = r.production;
  // The check uses each input's target, not the image itself, so drawing any attachment of a
  // target counts for all of that target's images.
  for (size_t e = 0; e < entries.size(); ++e) {
    const ProductionPass& pass = p.passes[size_t(entries[e])];
    for (int32_t i = 0; i < pass.inputs.count; ++i) {
      const int32_t texture = pass.inputs.textures[i];
      const int32_t target = TargetOfTexture(p, texture);
      if (!ListDraws(p, entries, target)) {
        return r.Refuse(passes->get(e)->source(), where,
                        "pass " + Quoted(pass.name) + " reads " + Quoted(TextureName(p, texture)) +
                            ", which no pass of the list draws");
      }
    }
  }
  // listStorage holds each list as its count followed by its pass indices, and list.start points
  // at the count. For example, a first list of passes [2, 0] stores [2, 2, 0] with start 0, and
  // the next list starts at 3.
  const int32_t storage = int32_t(r.production.listStorage.size());
  if (storage + 1 + int32_t(entries.size()) > MaxListStorage) {
    return r.Refuse(passes->source(), where, "the lists hold more passes than a production may (" +
                                                 std::to_string(MaxListStorage) + " in all)");
  }
  list.start = storage;
  r.production.listStorage.push_back(int32_t(entries.size()));
  r.production.listStorage.insert(r.production.listStorage.end(), entries.begin(), entries.end());
  r.production.lists.push_back(list);
  return true;
}

bool ReadEdgeClamped(Reader& r, const toml::node& node) {
  const toml::table* table = node.as_table();
  const std::string where = "edge_clamped: ";
  if (!table) return r.Refuse(node.source(), where, "an entry must be a table ([[edge_clamped]])");
  if (const toml::key* unknown = UnknownKey(*table, {"pass", "input", "uniform", "from", "to"})) {
    return r.Refuse(unknown->source(), where, "unknown key " + Quoted(unknown->str()));
  }
  std::string pass, uniform;
  EdgeClampedInput input = {};
  if (!ReadString(r, *table, "pass", where, true, pass) || !ReadString(r, *table, "uniform", where, true, uniform)) {
    return false;
  }
  // The pass lookup comes before the check that every key is present, so a wrong pass name is
  // reported even when other keys are missing.
  const auto known = r.passes.find(pass);
  if (known == r.passes.end()) return r.Refuse(table->get("pass")->source(), where, "no pass is named " + Quoted(pass));
  input.pass = known->second;
  const toml::node* unit = table->get("input");
  const toml::node* from = table->get("from");
  const toml::node* to = table->get("to");
  if (!unit || !from || !to) return r.Refuse(table->source(), where, "needs pass, input, uniform, from and to");
  // `input` indexes the pass's inputs. For example, a pass with 3 inputs allows 0 to 2, and a pass
  // with none is refused first, since that range would be empty.
  const int32_t inputs = r.production.passes[size_t(input.pass)].inputs.count;
  if (inputs == 0) return r.Refuse(table->get("pass")->source(), where, "the pass reads no input");
  if (!ReadInteger(r, *unit, where, "input", 0, inputs - 1, input.unit) ||
      !ReadFloat(r, *from, where, "from", input.lowest) || !ReadFloat(r, *to, where, "to", input.highest)) {
    return false;
  }
  // The uniform name shares the production's table with the pass constants.
  input.bound = AddUniformName(r.production, uniform);
  if (input.bound < 0) return r.Refuse(table->get("uniform")->source(), where, "more uniform names than a production may hold");
  r.production.edgeClamped.push_back(input);
  return true;
}

// Reads the tables of `key` with `read`, refusing more than `limit`.
template <typename Read>
bool ReadTables(Reader& r, const toml::table& root, const char* key, size_t limit, bool required, Read read) {
  // When absent, the key is accepted unless `required` is set. When present, it must be an array
  // of tables, and a required one may not be empty.
  const toml::node* node = root.get(key);
  if (!node) {
    return !required || r.Refuse(root.source(), "", std::string("no [[") + key + "]] table: a production needs at least one");
  }
  const toml::array* list = node->as_array();
  if (!list || (required && list->empty())) {
    return r.Refuse(node->source(), "", std::string(key) + " must be tables ([[" + key + "]])");
  }
  // The refusal points at the first table past the limit, so the message names the place where the
  // excess begins.
  if (list->size() > limit) {
    return r.Refuse(list->get(limit)->source(), "",
                    "more than " + std::to_string(limit) + " " + key + " tables, more than a production may hold");
  }
  for (size_t i = 0; i < list->size(); ++i) {
    // `read` receives each table's position. Reading stops at the first failure, so production
    // arrays only ever hold complete rows.
    if (!read(*list->get(i), i)) return false;
  }
  return true;
}

// Unknown top-level keys are refused before anything else is read.
bool ReadRoot(Reader& r, const toml::table& root) {
  if (const toml::key* unknown = UnknownKey(root, {"name", "tempo", "music", "size", "timeline", "reflection_tint",
                                                   "target", "program", "pass", "list", "edge_clamped"})) {
    return r.Refuse(unknown->source(), "", "unknown key " + Quoted(unknown->str()));
  }
  if (!ReadHeader(r, root)) return false;
  Production& p = r.production;
  // Row 0 is always the screen, so target indices from the file start at 1, and 0 means "draws to
  // the screen" in passes.
  p.targets.push_back(ProductionTarget());
  p.targets[0].name = "screen";
  p.targets[0].attachments = 0;  // the window's or the off-screen screen's, not the production's
  // The limit is MaxTargets - 1 because the screen takes one of the rows.
  const bool targetsRead = ReadTables(r, root, "target", MaxTargets - 1, false, [&](const toml::node& node, size_t i) {
    return ReadTarget(r, node, int32_t(i + 1));
  });
  if (!targetsRead) return false;
  // The image count is checked before naming, so texture indices never exceed MaxTextures.
  if (TextureCountOf(p) > MaxTextures) {
    return r.Refuse(root.get("target")->source(), "", "the targets hold more than " + std::to_string(MaxTextures) + " images");
  }
  // If targetsRead succeeded with the key present, the value is an array, so as_array is not null
  // here.
  if (root.get("target") && !NameTextures(r, root.get("target")->as_array())) return false;
  // Programs are read before passes because ReadPass resolves program names through r.programs.
  return ReadTables(r, root, "program", MaxPrograms, true,
                    [&](const toml::node& node, size_t i) { return ReadProgram(r, node, int32_t(i)); }) &&
         ReadTables(r, root, "pass", MaxPasses, true,
                    [&](const toml::node& node, size_t i) { return ReadPass(r, node, int32_t(i)); });
}

bool ReadListsAndShortcuts(Reader& r, const toml::table& root) {
  std::set<std::string> names;
  // Lists and edge_clamped entries are read only after ReadRoot has filled r.passes and
  // r.textures, which both of them look up.
  if (!ReadTables(r, root, "list", 256, true, [&](const toml::node& node, size_t) { return ReadList(r, node, names); })) {
    return false;
  }
  if (!ReadTables(r, root, "edge_clamped", 64, false, [&](const toml::node& node, size_t) { return ReadEdgeClamped(r, node); })) {
    return false;
  }
  // reflection_tint is optional and names a texture. Like inputs, a non-string value becomes ""
  // and is reported as unnamed.
  if (const toml::node* tint = root.get("reflection_tint")) {
    const std::string name = tint->value_or(std::string());
    const auto texture = r.textures.find(name);
    if (texture == r.textures.end()) {
      return r.Refuse(tint->source(), "", "reflection_tint: no target or attachment is named " + Quoted(name));
    }
    r.production.reflectionTint = texture->second;
  }
  return true;
}

}  // namespace

// A colon is refused so that drive forms such as "C:x" cannot appear. Both a leading '/' and any
// backslash are refused before the parts are split.
std::string ProductionPathProblem(const std::string& path) {
  if (path.empty()) return "is empty";
  if (path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos) {
    return "is not a path inside the production's folder (give it relative to the folder, with /)";
  }
  size_t start = 0;
  // The loop splits on '/' and also visits the part after a trailing slash. For example, "a/"
  // gives an empty part, "a//b" an empty part, "./a" a "." part and "s/../x" a ".." part.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == "..") return "climbs out of the production's folder";
    if (part.empty() || part == ".") return "has an empty or \".\" part";
    start = end + 1;
  }
  // The control-character test runs last, so a path with both a bad part and a control byte
  // reports the bad part.
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
  }
  return "";
}

std::string ReadProductionText(const std::string& text, const std::vector<FolderFile>& files,
                               const std::string& dirName, Production& production) {
  // Messages name the file as dirName/production.toml, for example "demo/production.toml:3:1:
  // ...".
  const std::string file = dirName + "/" + ProductionFileName;
  toml::table root;
  if (std::string problem = ParseTomlText(text, file, root); !problem.empty()) return problem;
  // The production is built into a local, so the caller's `production` changes only when
  // everything, the timeline included, has read.
  Production read;
  read.strings.clear();
  read.fragmentFiles.clear();
  read.shaderFolder.clear();
  // The maps start empty, and `problem` starts as "", which Refuse treats as "nothing refused
  // yet".
  Reader r{file, files, dirName, read, "", {}, {}, {}, {}, {}};
  if (!ReadRoot(r, root) || !ReadListsAndShortcuts(r, root)) return r.problem;
  // The views are refreshed over the filled arrays before the shader texts are scanned for
  // declared uniforms.
  RefreshViews(read);
  if (!RegisterDeclaredUniforms(read)) {
    return Printable(file) + ": the shader files declare more uniforms than a production may name (" +
           std::to_string(MaxStrings) + " strings with the files)";
  }
  // The timeline is looked up by its exact relative path among the given files, as the header gave
  // it (by default timeline.toml).
  const auto timeline = std::find_if(files.begin(), files.end(),
                                     [&](const FolderFile& f) { return f.path == read.timelineFile; });
  if (timeline == files.end()) {
    return Printable(dirName + "/" + read.timelineFile) + ": no such file (the production's timeline)";
  }
  PackedTimeline packed;
  // The timeline reader receives the read production so it can resolve the names the timeline uses
  // against it.
  if (std::string problem = ReadTimelineText(timeline->text, dirName + "/" + read.timelineFile, read, packed);
      !problem.empty()) {
    return problem;
  }
  read.packed = std::move(packed);
  production = std::move(read);
  // The views are refreshed again on `production` itself, the object that holds the data after the
  // move.
  RefreshViews(production);
  return "";
}

namespace {

// The paths of FilesNamedBy, from the parsed file.
std::vector<std::string> NamedPaths(const toml::table& root) {
  // Unlike the reader, this collects names leniently. Wrong types are skipped and a missing
  // timeline key gives the default, so it never fails.
  std::vector<std::string> named;
  std::string timeline = DefaultTimelineFile;
  if (const toml::node* node = root.get("timeline"); node && node->is_string()) timeline = node->as_string()->get();
  named.push_back(timeline);
  if (const toml::array* programs = root.get("program") ? root.get("program")->as_array() : nullptr) {
    for (const toml::node& program : *programs) {
      const toml::table* table = program.as_table();
      const toml::array* list = table && table->get("files") ? table->get("files")->as_array() : nullptr;
      for (size_t f = 0; list && f < list->size(); ++f) {
        if (const auto* path = list->get(f)->as_string()) named.push_back(path->get());
      }
    }
  }
  // Unusable paths are dropped, and duplicates are dropped with the first place kept. So the
  // timeline stays first, and a shader shared by programs appears once.
  std::vector<std::string> paths;
  for (const std::string& path : named) {
    // Paths that may not be used are refused, with their place, by the reader.
    if (!ProductionPathProblem(path).empty()) continue;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

// The files production.toml names, read from the folder: each shader file
// once, and the timeline.
std::string ReadNamedFiles(const std::string& dir, const toml::table& root, std::vector<FolderFile>& files) {
  // Each named path is read under `dir`, with the same size limit as production.toml.
  for (const std::string& path : NamedPaths(root)) {
    FolderFile file{path, ""};
    const std::string full = dir + "/" + path;
    const FileReadResult read = ReadRegularFile(full, ProductionFileByteLimit, file.text);
    // A missing file is not an error here; the reader later refuses it at the line that names it.
    // Any other failure stops the read at once.
    switch (read.status) {
      case FileRead::Done: files.push_back(std::move(file)); break;
      case FileRead::Missing: break;  // the reader names what lacks it
      case FileRead::NotRegular: return Printable(full) + ": is " + read.detail + ", not a file of the production";
      case FileRead::TooLarge:
        return Printable(full) + ": is larger than " + std::to_string(ProductionFileByteLimit >> 20) + " MiB";
      case FileRead::Failed: return Printable(full) + ": cannot be read: " + read.detail;
    }
  }
  return "";
}

}  // namespace

// A parse failure gives an empty list, so a caller fetches nothing and the later read reports the
// parse error itself.
std::vector<std::string> FilesNamedBy(const std::string& text) {
  toml::table root;
  if (!ParseTomlText(text, ProductionFileName, root).empty()) return {};
  return NamedPaths(root);
}

std::string ReadProductionFolder(const std::string& dir, Production& production) {
  // Trailing slashes are dropped so that joined paths have a single '/'; "demo//" becomes "demo".
  // A lone "/" is kept because the loop stops at one character.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string path = trimmed + "/" + ProductionFileName;
  std::string text;
  const FileReadResult read = ReadRegularFile(path, ProductionFileByteLimit, text);
  switch (read.status) {
    case FileRead::Done: break;
    case FileRead::Missing: return Printable(path) + ": no such file: a production folder holds a " + ProductionFileName;
    case FileRead::NotRegular: return Printable(path) + ": is " + read.detail + ", not a production file";
    case FileRead::TooLarge:
      return Printable(path) + ": is larger than " + std::to_string(ProductionFileByteLimit >> 20) + " MiB";
    case FileRead::Failed: return Printable(path) + ": cannot be read: " + read.detail;
  }
  toml::table root;
  // This parse only finds the file names; ReadProductionText parses the same text again to read
  // it.
  if (std::string problem = ParseTomlText(text, path, root); !problem.empty()) return problem;
  std::vector<FolderFile> files;
  if (std::string problem = ReadNamedFiles(trimmed, root, files); !problem.empty()) return problem;
  Production made;
  // Reading goes into a local, so on any refusal the caller's production is unchanged.
  if (std::string problem = ReadProductionText(text, files, trimmed, made); !problem.empty()) return problem;
  made.folder = trimmed;
  production = std::move(made);
  RefreshViews(production);
  return "";
}

std::string ReadShaderFiles(const std::string& dir, Production& production) {
  // The work is done on a copy, so the first file that fails leaves the caller's production as it
  // was.
  Production edited = production;
  RefreshViews(edited);
  for (size_t i = 0; i < edited.strings.size(); ++i) {
    // Only entries that carry a file path are replaced; other entries of strings are kept as they
    // are.
    if (edited.fragmentFiles[i].empty()) continue;
    const std::string path = dir + "/" + edited.fragmentFiles[i];
    std::string text;
    const FileReadResult read = ReadRegularFile(path, ProductionFileByteLimit, text);
    switch (read.status) {
      case FileRead::Done: break;
      case FileRead::Missing: return Printable(path) + ": no such file (a shader file of the production)";
      case FileRead::NotRegular: return Printable(path) + ": is " + read.detail + ", not a shader file";
      case FileRead::TooLarge:
        return Printable(path) + ": is larger than " + std::to_string(ProductionFileByteLimit >> 20) + " MiB";
      case FileRead::Failed: return Printable(path) + ": cannot be read: " + read.detail;
    }
    // Indices stay the same, so the programs' fragment lists still point at the same files with
    // their new texts.
    edited.strings[i] = std::move(text);
  }
  RefreshViews(edited);
  // Uniforms are registered again because the new texts may declare different ones, and running
  // out of room refuses the whole edit.
  if (!RegisterDeclaredUniforms(edited)) return Printable(dir) + ": the shader files declare more uniforms than a production may name";
  production = std::move(edited);
  RefreshViews(production);
  return "";
}
