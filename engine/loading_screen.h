// The loading screen: a thin white bar inside a thin outline, drawn by its own
// tiny fragment program straight into the screen and swapped at once, so each
// loading step shows. The bar fades in over a quarter second, then grows by a
// thirtieth at every step; it never fills (26 steps in all).
#pragma once

struct Engine;

extern const char LoaderSource[];
constexpr float LoadingStep = 0.03333334f;  // 1/30
constexpr float FadeRate = 0.004f;          // brightness per millisecond

void CompileLoader(Engine& engine);
void DrawLoader(Engine& engine, float alpha);
// One loading step: the bar grows by a thirtieth and is drawn at full brightness.
void AdvanceLoadingBar(Engine& engine);
