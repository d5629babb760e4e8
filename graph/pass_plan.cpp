/*
 * Finds a pass list's reflection chain: the first entry reading the reflection tint (the tracer),
 * the nearest earlier entry drawing the tint's target (the G-buffer), the entries after the tracer
 * that only move its image, and the composite that reads that image beside other inputs. Any break
 * in that shape gives an empty chain. PlanDependsOn asks every list's chain whether a program
 * draws in it, and ScissorSide sizes a scissored entry's rectangle.
 */
#include "graph/pass_plan.h"


namespace {

// True when any of the pass's input units binds this texture index.
bool Reads(const Production& production, int pass, int texture) {
  const PassInputs& inputs = production.passes[pass].inputs;
  for (int i = 0; i < inputs.count; ++i)
    if (inputs.textures[i] == texture) return true;
  return false;
}

// The first unit binding the texture, or -1 when none does.
int UnitOf(const Production& production, int pass, int texture) {
  const PassInputs& inputs = production.passes[pass].inputs;
  for (int i = 0; i < inputs.count; ++i)
    if (inputs.textures[i] == texture) return i;
  return -1;
}

}  // namespace

ReflectionChain FindReflectionChain(const Production& p, int32_t list) {
  ReflectionChain chain;
  if (p.reflectionTint < 0) return chain;
  const ListEntries entries = EntriesOf(p, list);
  for (int32_t e = entries.first; e < entries.end && chain.tracer < 0; ++e)
    if (Reads(p, PassOfEntry(p, e), p.reflectionTint)) chain.tracer = e;
  // With no entry reading the tint, the chain is empty and the G-buffer search is skipped.
  if (chain.tracer < 0) return ReflectionChain();

  const int tintTarget = TargetOfTexture(p, p.reflectionTint);
  // Searching backward from the tracer picks the closest earlier entry that draws the tint's
  // target.
  for (int32_t e = chain.tracer - 1; e >= entries.first && chain.gbuffer < 0; --e)
    if (p.passes[PassOfEntry(p, e)].target == tintTarget) chain.gbuffer = e;

  // Follow the tracer's image while passes only move it; the first pass
  // that reads it beside other inputs adds it to the picture.
  const int tracerTarget = p.passes[PassOfEntry(p, chain.tracer)].target;
  // The image followed is attachment 0's texture, so a target of index 0 or with more than one
  // attachment breaks the shape.
  if (tracerTarget == 0 || p.targets[tracerTarget].attachments != 1) return ReflectionChain();
  int holder = TextureIndex(p, tracerTarget, 0);
  chain.last = chain.tracer;
  for (int32_t e = chain.tracer + 1; e < entries.end; ++e) {
    const int pass = PassOfEntry(p, e);
    if (!Reads(p, pass, holder)) return ReflectionChain();
    if (p.passes[pass].inputs.count > 1) {
      chain.composite = e;
      chain.compositeUnit = UnitOf(p, pass, holder);
      break;
    }
    const int target = p.passes[pass].target;
    if (target == 0 || p.targets[target].attachments != 1) return ReflectionChain();
    holder = TextureIndex(p, target, 0);
    chain.last = e;
  }
  // A list that ends before any composite also fails here, since composite stays -1.
  if (chain.gbuffer < 0 || chain.composite < 0) return ReflectionChain();
  return chain;
}

bool PlanDependsOn(const Production& p, int program) {
  for (const ProductionList& list : p.lists) {
    const ReflectionChain chain = FindReflectionChain(p, list.start);
    if (chain.gbuffer < 0) continue;
    if (p.passes[PassOfEntry(p, chain.gbuffer)].program == program) return true;
    // Entries between the G-buffer entry and the tracer are not part of the chain, so that entry
    // is checked on its own above.
    for (int32_t e = chain.tracer; e <= chain.composite; ++e)
      if (p.passes[PassOfEntry(p, e)].program == program) return true;
  }
  return false;
}

int ScissorSide(const PlannedEntry& entry, int side) {
  // A divisor of 0 or less means an unscissored entry, which draws the whole side.
  if (entry.scissorDivisor <= 0) return side;
  // For example, side 1920, divisor 4, margin 8: lastRead = 1922 / 4 + 1 = 481, drawn = 481 + 1 +
  // 8 = 490.
  const int lastRead = (side - 1 + entry.scissorDivisor - 1) / entry.scissorDivisor + 1;
  const int drawn = lastRead + 1 + entry.scissorMargin;
  return drawn < side ? drawn : side;
}

// The blur program takes 7 taps, 3 spacings either side of the pixel; a
// spacing is uBlurSize texels times mix(1, alpha under the pixel, g).
