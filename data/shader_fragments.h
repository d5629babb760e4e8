// Every GLSL fragment of the string table, embedded from shaders/ at build
// time as a char array named after the fragment.
#pragma once

extern const char CommonHeader[], NoiseLibrary[], DistanceLibrary[];
extern const char LensDirtMain[], NoiseTextureMain[];
extern const char WorldAConfig[], WorldBConfig[], WorldCConfig[];
extern const char DoorObject[], WorldAField[], WorldBField[], WorldCField[];
extern const char TracerLibrary[], GBufferMain[], ReflectionMain[];
extern const char ReflectionCompositeMain[], CopyMain[];
extern const char BlurProgram[], FxaaProgram[], DofLibrary[], DofVerticalMain[];
extern const char DofHexMain[], DownsampleProgram[], BloomCompositeProgram[];
extern const char LensEffectsProgram[], GradeMain[], KaleidoMain[];
