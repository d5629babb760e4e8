#include "graph/pass_plan.h"

#include "data/string_table.h"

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

}  // namespace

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
    for (int32_t e = chain.tracer; e <= chain.composite; ++e)
      if (Passes[PassOfEntry(e)].program == program) return true;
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
