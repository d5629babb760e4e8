#include "graph/pass_plan.h"

#include <cmath>

#include "data/string_table.h"
#include "graph/render_targets.h"

namespace {

bool Reads(int pass, int texture) {
  const PassInputs& inputs = PassInputLists[pass];
  for (int i = 0; i < inputs.count; ++i)
    if (inputs.textures[i] == texture) return true;
  return false;
}

int UnitOf(int pass, int texture) {
  const PassInputs& inputs = PassInputLists[pass];
  for (int i = 0; i < inputs.count; ++i)
    if (inputs.textures[i] == texture) return i;
  return -1;
}

bool IsDepthOfFieldPass(int pass) { return RecipeUses(Passes[pass].program, DofLibraryFragment); }

// The last fragment of the recipe that `pass` draws with.
int32_t PassMain(int pass) { return MainFragment(Passes[pass].program); }

}  // namespace

bool RecipeUses(int program, int32_t fragment) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  for (int i = 0; i < recipe.count; ++i)
    if (SourceRecipe[recipe.first + i] == fragment) return true;
  return false;
}

int32_t MainFragment(int program) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  return SourceRecipe[recipe.first + recipe.count - 1];
}

int DrawnTarget(int pass, const PlannedEntry& entry) {
  return entry.drawInto >= 0 ? entry.drawInto : Passes[pass].target;
}

CopyBeforeReader FindCopyBeforeReader(int32_t list) {
  const ListEntries entries = EntriesOf(list);
  for (int32_t e = entries.first + 1; e < entries.end; ++e) {
    const int copy = PassOfEntry(e - 1), reader = PassOfEntry(e);
    if (PassMain(copy) != CopyFragment || PassInputLists[copy].count != 1) continue;
    const int source = PassInputLists[copy].textures[0];
    const int from = TargetOfTexture(source), into = Passes[copy].target;
    if (from == 0 || into == 0 || source != TextureIndex(from, 0)) return {};
    const RenderTarget &a = RenderTargets[from], &b = RenderTargets[into];
    if (a.width != b.width || a.height != b.height || a.divisor != b.divisor || a.isStatic || b.isStatic ||
        b.attachments < a.attachments)
      return {};
    const int copied = TextureIndex(into, 0);
    if (Passes[reader].target != from || PassInputLists[reader].count != 1 ||
        PassInputLists[reader].textures[0] != copied)
      return {};
    return {e - 1, e, source, copied};
  }
  return {};
}

LensIntoGrading FindLensIntoGrading(int32_t list) {
  const ListEntries entries = EntriesOf(list);
  for (int32_t e = entries.first + 1; e < entries.end; ++e) {
    const int lens = PassOfEntry(e - 1), grading = PassOfEntry(e);
    if (PassMain(grading) != GradeFragment || ProgramRecipes[Passes[lens].program].count != 1 ||
        PassMain(lens) != LensEffectsFragment)
      continue;
    const int target = Passes[lens].target;
    const RenderTarget& drawn = RenderTargets[target];
    const int image = TextureIndex(target, 0);
    if (target == 0 || drawn.width != 0 || drawn.divisor != 1 || drawn.isStatic) return {};
    if (Passes[grading].target != 0 || PassInputLists[lens].count != 1 || PassInputLists[grading].count != 1 ||
        PassInputLists[grading].textures[0] != image)
      return {};
    for (int32_t later = e + 1; later < entries.end; ++later)
      if (Reads(PassOfEntry(later), image)) return {};
    return {e - 1, e};
  }
  return {};
}

DepthOfFieldRun FindDepthOfField(int32_t list) {
  DepthOfFieldRun run;
  const ListEntries entries = EntriesOf(list);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(e);
    if (!IsDepthOfFieldPass(pass)) {
      if (run.first >= 0) break;
      continue;
    }
    if (PassInputLists[pass].count != 1 || Passes[pass].target == 0) return DepthOfFieldRun();
    if (run.first < 0) {
      run.first = e;
      run.input = PassInputLists[pass].textures[0];
    }
    run.last = e;
  }
  if (run.first < 0) return run;
  const int inputTarget = TargetOfTexture(run.input);
  for (int32_t e = run.first - 1; e >= entries.first && run.feeder < 0 && inputTarget != 0; --e)
    if (Passes[PassOfEntry(e)].target == inputTarget) run.feeder = e;
  const int outputTarget = Passes[PassOfEntry(run.last)].target;
  run.output = TextureIndex(outputTarget, 0);
  run.end = entries.end;
  for (int32_t e = run.last + 1; e < entries.end && !run.redrawn; ++e) {
    run.redrawn = Passes[PassOfEntry(e)].target == outputTarget;
    if (run.redrawn) run.end = e;
  }
  return run;
}

ReflectionChain FindReflectionChain(int32_t list) {
  ReflectionChain chain;
  const ListEntries entries = EntriesOf(list);
  for (int32_t e = entries.first; e < entries.end && chain.tracer < 0; ++e)
    if (Reads(PassOfEntry(e), ReflectionTintTexture)) chain.tracer = e;
  if (chain.tracer < 0) return ReflectionChain();

  const int tintTarget = TargetOfTexture(ReflectionTintTexture);
  for (int32_t e = chain.tracer - 1; e >= entries.first && chain.gbuffer < 0; --e)
    if (Passes[PassOfEntry(e)].target == tintTarget) chain.gbuffer = e;

  // Follow the tracer's image while passes only move it; the first pass
  // that reads it beside other inputs adds it to the picture.
  const int tracerTarget = Passes[PassOfEntry(chain.tracer)].target;
  if (tracerTarget == 0 || RenderTargets[tracerTarget].attachments != 1) return ReflectionChain();
  int holder = TextureIndex(tracerTarget, 0);
  chain.last = chain.tracer;
  for (int32_t e = chain.tracer + 1; e < entries.end; ++e) {
    const int pass = PassOfEntry(e);
    if (!Reads(pass, holder)) return ReflectionChain();
    if (PassInputLists[pass].count > 1) {
      chain.composite = e;
      chain.compositeUnit = UnitOf(pass, holder);
      break;
    }
    const int target = Passes[pass].target;
    if (target == 0 || RenderTargets[target].attachments != 1) return ReflectionChain();
    holder = TextureIndex(target, 0);
    chain.last = e;
  }
  if (chain.gbuffer < 0 || chain.composite < 0) return ReflectionChain();
  return chain;
}

bool PlanDependsOn(int program) {
  for (const PassList& list : PassLists) {
    const ReflectionChain chain = FindReflectionChain(list.start);
    if (chain.gbuffer < 0) continue;
    if (Passes[PassOfEntry(chain.gbuffer)].program == program) return true;
    if (Passes[PassOfEntry(chain.composite)].program == program) return true;
  }
  for (const PassList& list : PassLists) {
    const LensIntoGrading pair = FindLensIntoGrading(list.start);
    if (pair.lens < 0) continue;
    if (Passes[PassOfEntry(pair.lens)].program == program) return true;
    if (Passes[PassOfEntry(pair.grading)].program == program) return true;
  }
  return false;
}

int ScissorSide(const PlannedEntry& entry, int side) {
  if (entry.scissorDivisor <= 0) return side;
  const int lastRead = (side - 1 + entry.scissorDivisor - 1) / entry.scissorDivisor + 1;
  const int drawn = lastRead + 1 + entry.scissorMargin;
  return drawn < side ? drawn : side;
}

// The blur program takes 7 taps, 3 spacings either side of the pixel; a
// spacing is uBlurSize texels times mix(1, alpha under the pixel, g).
int BlurReach(int pass, float blurBound) {
  const ProgramRecipe& recipe = ProgramRecipes[Passes[pass].program];
  if (recipe.count != 1 || SourceRecipe[recipe.first] != BlurFragment) return -1;
  float size = 0, gain = 0;
  const PassConstants& constants = PassConstantLists[pass];
  for (int c = 0; c < constants.count; ++c) {
    const float value = PassConstantValues[constants.entries[c].offset];
    if (constants.entries[c].name == NameBlurSize) size = value;
    if (constants.entries[c].name == NameBlurGain) gain = value;
  }
  const float spacing = std::fabs(size) * (std::fabs(1 - gain) + std::fabs(gain) * blurBound);
  return int(std::ceil(3 * spacing)) + 1;
}

int ChainMargin(const ReflectionChain& chain, float blurBound) {
  // One texel more than the sum, for the rounding of the taps' places.
  int margin = 1;
  for (int32_t e = chain.tracer + 1; e <= chain.last; ++e) {
    const int reach = BlurReach(PassOfEntry(e), blurBound);
    if (reach < 0) return -1;
    margin += reach;
  }
  return margin;
}
