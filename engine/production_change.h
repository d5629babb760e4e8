// Changing the production an engine plays while it runs (development mode's
// reload of a production folder): every program of the new production is
// compiled first, and only when all of them link is anything replaced; then
// the old programs and render targets of every level go, the new targets are
// made at the size the picture is shown at, the pass lists planned, the
// precalc frame drawn and what each scene begins with worked out, as loading
// does. The caller points its transport at the new timeline.
#pragma once
#include <string>

struct Engine;
struct Production;
struct Timeline;

// Empty when `engine` now plays `production` with `timeline` (both must
// outlive their use); otherwise the one line that says why not (the first
// compile error, traced to its file and line, or the targets that could not
// be made), and the engine plays on as it was.
std::string ChangeProduction(Engine& engine, const Production& production, const Timeline& timeline);
