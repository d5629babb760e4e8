/*
 * Names the compiled-in render graph's parts for reading: a texture by its target's name or its
 * attachment's name, a program by the file stems of its recipe's fragments, and a pass as
 * post-processing by its index. Names are found by linear scans of RenderTargets and
 * FragmentFiles.
 */
#include "data/graph_names.h"

const char* TextureName(int texture) {
  const int target = TargetOfTexture(texture);
  const RenderTarget& holder = RenderTargets[target];
  if (!holder.attachmentNames) return holder.name;
  // The texture index minus the target's first texture index gives the attachment.
  return holder.attachmentNames[texture - TextureIndex(target, 0)];
}

namespace {

// A fragment's file name without its folder and extension.
std::string FileStem(int32_t string) {
  for (const FragmentFile& file : FragmentFiles) {
    if (file.string != string) continue;
    std::string stem = file.path;
    // With no '/', rfind gives npos, which wraps to 0 when 1 is added, so the whole path is kept;
    // substr(0, npos) likewise keeps a stem that has no dot.
    stem = stem.substr(stem.rfind('/') + 1);
    return stem.substr(0, stem.rfind('.'));
  }
  // A string that has no file row is called "fragment N".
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
  // Every fragment but the last one, which names the label.
  for (int i = 0; i + 1 < recipe.count; ++i) {
    const std::string stem = FileStem(SourceRecipe[recipe.first + i]);
    if (EndsWith(stem, settings)) label += ":" + stem.substr(0, stem.size() - settings.size());
  }
  return label;
}

// This goes by index, so it holds only while the post chain's passes lie in one run between these
// two.
bool IsPostPass(int pass) { return pass >= EdgeAntialiasingPass && pass <= GradingPass; }
