#include "data/string_table.h"

const ProgramRecipe ProgramRecipes[ProgramCount] = {
    {4, 0},    // 0  lens-dirt generator
    {4, 4},    // 1  noise-texture generator
    {8, 8},    // 2  World A G-buffer
    {8, 16},   // 3  World A reflections
    {1, 24},   // 4  blur
    {7, 25},   // 5  World A reflection composite
    {6, 32},   // 6  copy
    {1, 38},   // 7  edge antialiasing
    {2, 39},   // 8  depth of field, first pass
    {2, 41},   // 9  depth of field, second pass
    {1, 43},   // 10 downsample
    {1, 44},   // 11 bloom and lens-dirt composite
    {1, 45},   // 12 vignette and chromatic aberration
    {2, 46},   // 13 tone mapping and grading
    {8, 48},   // 14 World B G-buffer
    {8, 56},   // 15 World B reflections
    {7, 64},   // 16 World B reflection composite
    {6, 71},   // 17 kaleidoscope, World B settings
    {8, 77},   // 18 World C G-buffer
    {8, 85},   // 19 World C reflections
    {7, 93},   // 20 World C reflection composite
    {6, 100},  // 21 kaleidoscope, World C settings
};

const int32_t SourceRecipe[SourceCount] = {
    0, 1, 2, 3,              // 0
    0, 1, 2, 4,              // 1
    0, 5, 1, 2, 6, 7, 8, 9,  // 2
    0, 5, 1, 2, 6, 7, 8, 10, // 3
    11,                      // 4
    0, 5, 1, 2, 6, 7, 15,    // 5
    0, 5, 1, 2, 6, 16,       // 6
    17,                      // 7
    18, 19,                  // 8
    18, 20,                  // 9
    21,                      // 10
    22,                      // 11
    23,                      // 12
    0, 24,                   // 13
    0, 32, 1, 2, 6, 33, 8, 9,    // 14
    0, 32, 1, 2, 6, 33, 8, 10,   // 15
    0, 32, 1, 2, 6, 33, 15,      // 16
    0, 32, 1, 2, 6, 34,          // 17
    0, 41, 1, 2, 6, 42, 8, 9,    // 18
    0, 41, 1, 2, 6, 42, 8, 10,   // 19
    0, 41, 1, 2, 6, 42, 15,      // 20
    0, 41, 1, 2, 6, 34,          // 21
};
