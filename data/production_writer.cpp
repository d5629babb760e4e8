
/*
 * Turns a Production back into the files of its folder: a TOML production file, the timeline file
 * and one file per shader fragment. ProductionText writes the TOML sections in a fixed order
 * (header fields, targets, programs, passes, pass lists, edge-clamped inputs), each from a helper
 * that turns the production's indices into names. Those indices go unchecked into programs,
 * targets, passes, strings and constantValues, so each must be in range. ProductionFolderFiles is
 * the entry point and returns name and content pairs.
 */
#include "data/production_folder.h"
#include "data/timeline_file.h"
#include "data/toml_writing.h"

namespace {

// The shortest text that reads back to the same float.
std::string FloatText(float value) { return ShortestText(value); }

// A key as TOML takes it bare, or in quotes.
std::string KeyText(const std::string& key) {
  // An empty key starts as not bare, so it is always quoted; "uBlurSize" stays bare, while "blur
  // size" is quoted because of its space.
  bool bare = !key.empty();
  for (const char c : key) {
    bare = bare && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  }
  return bare ? key : TomlQuoted(key);
}

std::string ShaderPath(const Production& production, int32_t fragment) {
  const std::string& path = production.fragmentFiles[size_t(fragment)];
  // With folder "shaders" and path "blur.frag" this gives "shaders/blur.frag". The program file
  // lists and the written shader file names both come from here, so they match.
  return production.shaderFolder.empty() ? path : production.shaderFolder + "/" + path;
}

// A list of quoted texts, on one line when short, a line each otherwise.
std::string TextList(const std::vector<std::string>& texts) {
  size_t length = 0;
  // Each text counts four extra characters, for its two quotes and a separator. Ten five-character
  // texts give 90, which is over 80, so each goes on its own line with a trailing comma, which
  // TOML arrays allow.
  for (const std::string& text : texts) length += text.size() + 4;
  std::string list = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    list += length <= 80 ? (i ? ", " : "") + TomlQuoted(texts[i]) : "\n  " + TomlQuoted(texts[i]) + ",";
  }
  return list + (length <= 80 ? "]" : "\n]");
}

std::string TargetText(const Production& production, int32_t t) {
  const ProductionTarget& target = production.targets[size_t(t)];
  std::string text = "\n[[target]]\nname = " + TomlQuoted(target.name) + "\n";
  // A nonzero width means a fixed size, and height is written only then. Otherwise a divisor of 0
  // or 1 writes no size, which reads back as the "screen" default.
  if (target.width != 0) {
    text += "size = [" + std::to_string(target.width) + ", " + std::to_string(target.height) + "]\n";
  } else if (target.divisor > 1) {
    text += "size = \"1/" + std::to_string(target.divisor) + "\"\n";
  }
  // A format other than these two writes no format key.
  if (target.format == FormatRgba16F) text += "format = \"rgba16f\"\n";
  if (target.format == FormatRgba8) text += "format = \"rgba8\"\n";
  if (!target.attachmentNames.empty()) text += "attachments = " + TextList(target.attachmentNames) + "\n";
  if (target.once) text += "once = true\n";
  return text;
}

std::string ProgramText(const Production& production, const ProductionProgram& program) {
  std::vector<std::string> files;
  for (const int32_t fragment : program.fragments) files.push_back(ShaderPath(production, fragment));
  std::string text = "\n[[program]]\nname = " + TomlQuoted(program.name) + "\nfiles = " + TextList(files) + "\n";
  if (!program.defines.empty()) text += "defines = " + TextList(program.defines) + "\n";
  return text;
}

std::string PassText(const Production& production, const ProductionPass& pass) {
  std::string text = "\n[[pass]]\nname = " + TomlQuoted(pass.name) + "\nprogram = " +
                     TomlQuoted(production.programs[size_t(pass.program)].name) +
                     "\ntarget = " + TomlQuoted(production.targets[size_t(pass.target)].name) + "\n";
  if (pass.inputs.count > 0) {
    std::vector<std::string> inputs;
    for (int32_t i = 0; i < pass.inputs.count; ++i) inputs.push_back(TextureName(production, pass.inputs.textures[i]));
    text += "inputs = " + TextList(inputs) + "\n";
  }
  if (pass.constants.count > 0) {
    text += "constants = {";
    for (int32_t c = 0; c < pass.constants.count; ++c) {
      const PassConstant& constant = pass.constants.entries[c];
      // constant.offset points into the shared constantValues pool, and components values are read
      // from there. One component is written as a bare number and more as an array, so offset 0
      // with 2 components gives [1, 0].
      const float* values = production.constantValues.data() + constant.offset;
      // A space opens the first entry and ", " opens the rest, which gives "{ a = 1, b = [1, 0] }"
      // with the closing " }".
      text += std::string(c ? ", " : " ") + KeyText(production.strings[size_t(constant.name)]) + " = ";
      if (constant.components == 1) {
        text += FloatText(values[0]);
      } else {
        text += "[";
        for (int32_t k = 0; k < constant.components; ++k) text += (k ? ", " : "") + FloatText(values[k]);
        text += "]";
      }
    }
    text += " }\n";
  }
  return text;
}

std::string ListText(const Production& production, const ProductionList& list) {
  std::vector<std::string> passes;
  // EntriesOf gives the half-open range [first, end) for the list. Each entry maps to a pass
  // index, and the pass's name is what gets written.
  const ListEntries entries = EntriesOf(production, list.start);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    passes.push_back(production.passes[size_t(PassOfEntry(production, e))].name);
  }
  return "\n[[list]]\nname = " + TomlQuoted(list.name) + "\npasses = " + TextList(passes) + "\n";
}

std::string ProductionText(const Production& production) {
  std::string text =
      "# A beatmarch production (see docs/production.md): what it draws, with what\n"
      "# and to which beat. Every name here is the production's own.\n";
  text += "name = " + TomlQuoted(production.name) + "\n";
  text += "tempo = " + FloatText(float(production.beatsPerMinute)) + "  # beats per minute\n";
  if (!production.music.empty()) text += "music = " + TomlQuoted(production.music) + "\n";
  text += "size = [" + std::to_string(production.width) + ", " + std::to_string(production.height) + "]\n";
  text += "timeline = " + TomlQuoted(production.timelineFile) + "\n";
  if (production.reflectionTint >= 0) {
    text += "# The image whose texels say what each pixel reflects: a world whose\n"
            "# materials never reflect skips its reflection passes.\n";
    text += "reflection_tint = " + TomlQuoted(TextureName(production, production.reflectionTint)) + "\n";
  }
  text += "\n# Render targets: the screen is there already. Size \"screen\" (the default),\n"
          "# \"1/N\" of it, or [width, height]; once = true for images drawn at loading.\n";
  // Starts at 1 because target 0 is the screen, which the comment above says is there already.
  for (int32_t t = 1; t < TargetCountOf(production); ++t) text += TargetText(production, t);
  text += "\n# Programs: shader files compiled as one, in order, with #define lines.\n";
  for (const ProductionProgram& program : production.programs) text += ProgramText(production, program);
  text += "\n# Passes: a program drawn into a target, its inputs on units 0, 1, ...\n";
  for (const ProductionPass& pass : production.passes) text += PassText(production, pass);
  text += "\n# Pass lists: what a scene draws, in order.\n";
  for (const ProductionList& list : production.lists) text += ListText(production, list);
  for (const EdgeClampedInput& input : production.edgeClamped) {
    text += "\n# Read through an edge-clamped sampler while the uniform lies in [from, to].\n";
    text += "[[edge_clamped]]\npass = " + TomlQuoted(production.passes[size_t(input.pass)].name) +
            "\ninput = " + std::to_string(input.unit) + "\nuniform = " + TomlQuoted(production.strings[size_t(input.bound)]) +
            "\nfrom = " + FloatText(input.lowest) + "\nto = " + FloatText(input.highest) + "\n";
  }
  return text;
}

}  // namespace

std::vector<FolderFile> ProductionFolderFiles(const Production& production) {
  // The production file comes first and the timeline file second, ahead of the shader files.
  std::vector<FolderFile> files = {{ProductionFileName, ProductionText(production)},
                                   {production.timelineFile, TimelineText(production.timeline, production)}};
  // Loops over StringCountOf entries and uses the same index into fragmentFiles, so fragmentFiles
  // needs at least that many entries. Only a string with a non-empty fragment path becomes a file,
  // and its content is the string itself.
  for (int32_t i = 0; i < StringCountOf(production); ++i) {
    if (!production.fragmentFiles[size_t(i)].empty()) files.push_back({ShaderPath(production, i), production.strings[size_t(i)]});
  }
  return files;
}
