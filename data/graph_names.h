// What the render graph's parts are called where a person reads about them:
// the development overlay, the --profile table and CSV, and the messages of
// loading and the live reload. Passes and targets carry their names in their
// rows (data/render_graph.h); a texture is named after its target or the
// target's attachment, a program after its recipe's main fragment file.
// Names only: the numbers stay what the engine and every message go by, and
// the names stand beside them.
#pragma once
#include <string>

#include "data/render_graph.h"
#include "data/string_table.h"

// A single attachment takes its target's name ("bloom 1/2"); the
// G-buffer's say what the G-buffer pass writes there ("G-buffer hit point").
const char* TextureName(int texture);

// The file name of the recipe's last fragment, which holds main(), without
// folder and extension ("GradeMain"); where the recipe takes a world's
// settings, the world follows after a colon ("GBufferMain:WorldA"), as the
// three worlds build the same main fragment.
std::string ProgramLabel(int program);

// Post-processing: the chain of passes that every pass list ends with, from
// the edge antialiasing to the grading into the screen.
bool IsPostPass(int pass);
