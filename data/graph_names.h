// What the render graph's parts are called where a person reads about them:
// the development overlay, the --profile table and CSV, and the messages of
// loading and the live reload. Passes, targets and textures have tables of
// names beside the tables of data/render_graph.h, row for row; a program is
// named after its recipe's main fragment file. Names only: the numbers stay
// what the engine and every message go by, and the names stand beside them.
#pragma once
#include <string>

#include "data/render_graph.h"
#include "data/string_table.h"

extern const char* const PassNames[PassCount];      // "tone mapping and grading"
extern const char* const TargetNames[TargetCount];  // "screen", "G-buffer", ...
extern const char* const TextureNames[TextureCount];

// The file name of the recipe's last fragment, which holds main(), without
// folder and extension ("GradeMain"); where the recipe takes a world's
// settings, the world follows after a colon ("GBufferMain:WorldA"), as the
// three worlds build the same main fragment.
std::string ProgramLabel(int program);

// Post-processing: the chain of passes 10 to 45 that every pass list ends
// with, from the edge antialiasing to the grading into the screen.
bool IsPostPass(int pass);
