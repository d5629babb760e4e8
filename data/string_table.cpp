/*
 * Defines the two tables that data/string_table.h declares: the string table, which places the
 * embedded GLSL fragments and the uniform-name literals at fixed positions, and the table that
 * maps each fragment's index to its file under shaders/. An entry's position is its index, and
 * StringIndex, FragmentIndex, FragmentFiles, SourceRecipe and the pass constants all refer to
 * entries by that index. Inserting or removing an entry therefore shifts every later index, and
 * all of those referrers must shift with it.
 */
#include "data/string_table.h"

#include "data/shader_fragments.h"

// The 48 entries match StringCount. The uniform names must stay at the indices the enums give: 12,
// 13, 14, 25, 26, 30 and 47. Tracks and pass constants find a uniform by its index here, so a name
// that moves silently drives a different uniform.
const char* const StringTable[StringCount] = {
    CommonHeader,                  // 0
    NoiseLibrary,                  // 1
    DistanceLibrary,               // 2
    LensDirtMain,                  // 3
    NoiseTextureMain,              // 4
    WorldAConfig,                  // 5
    DoorObject,                    // 6
    WorldAField,                   // 7
    TracerLibrary,                 // 8
    GBufferMain,                   // 9
    ReflectionMain,                // 10
    BlurProgram,                   // 11
    "uDirection",                  // 12
    "uBlurSize",                   // 13
    "g",                           // 14
    ReflectionCompositeMain,       // 15
    CopyMain,                      // 16
    FxaaProgram,                   // 17
    DofLibrary,                    // 18
    DofVerticalMain,               // 19
    DofHexMain,                    // 20
    DownsampleProgram,             // 21
    BloomCompositeProgram,         // 22
    LensEffectsProgram,            // 23
    GradeMain,                     // 24
    "uOrigin",                     // 25
    "uAngles",                     // 26
    "uSaturation",                 // 27
    "uGamma",                      // 28
    "uLuminance",                  // 29
    "uChromaticAberrationRadius",  // 30
    "uDoorAnimation",              // 31
    WorldBConfig,                  // 32
    WorldBField,                   // 33
    KaleidoMain,                   // 34
    "uFlash",                      // 35
    "uLightColor",                 // 36
    "uLightPos",                   // 37
    "uJitterCells",                // 38
    "uKaleido",                    // 39
    "uNeedsMoreParty",             // 40
    WorldCConfig,                  // 41
    WorldCField,                   // 42
    "uFlicker",                    // 43
    "uFogMode",                    // 44
    "uDoorColor",                  // 45
    "uDoorRingAnim",               // 46
    "uBuildSpotLists",             // 47
};

// There is one row per fragment entry, in ascending string index. The uniform-name entries (12 to
// 14, 25 to 31, 35 to 40 and 43 to 47) have no rows: 48 strings minus those 21 names leaves the 27
// rows of FragmentCount. Each path's folder (lib/, scene/ or post/) is relative to shaders/.
const FragmentFile FragmentFiles[FragmentCount] = {
    {0, "lib/CommonHeader.glsl"},
    {1, "lib/NoiseLibrary.glsl"},
    {2, "lib/DistanceLibrary.glsl"},
    {3, "scene/LensDirtMain.glsl"},
    {4, "scene/NoiseTextureMain.glsl"},
    {5, "scene/WorldAConfig.glsl"},
    {6, "scene/DoorObject.glsl"},
    {7, "scene/WorldAField.glsl"},
    {8, "scene/TracerLibrary.glsl"},
    {9, "scene/GBufferMain.glsl"},
    {10, "scene/ReflectionMain.glsl"},
    {11, "post/BlurProgram.glsl"},
    {15, "scene/ReflectionCompositeMain.glsl"},
    {16, "scene/CopyMain.glsl"},
    {17, "post/FxaaProgram.glsl"},
    {18, "post/DofLibrary.glsl"},
    {19, "post/DofVerticalMain.glsl"},
    {20, "post/DofHexMain.glsl"},
    {21, "post/DownsampleProgram.glsl"},
    {22, "post/BloomCompositeProgram.glsl"},
    {23, "post/LensEffectsProgram.glsl"},
    {24, "post/GradeMain.glsl"},
    {32, "scene/WorldBConfig.glsl"},
    {33, "scene/WorldBField.glsl"},
    {34, "post/KaleidoMain.glsl"},
    {41, "scene/WorldCConfig.glsl"},
    {42, "scene/WorldCField.glsl"},
};
