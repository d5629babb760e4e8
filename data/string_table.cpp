#include "data/string_table.h"

#include "data/shader_fragments.h"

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
