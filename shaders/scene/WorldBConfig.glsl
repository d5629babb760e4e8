// World B settings.
const float FAR = 400.0;
const int STEPS = 400;
const float REFL_NEAR = 0.1;
#define REFL_FACTOR 4
#define AO_WEIGHT 1.0
#define AO_RADIUS 1.0
// The march evaluates the field without the material and the material once
// at its end (see Trace): measured faster for this world's G-buffer and
// reflections (docs/measurements.md).
#define MATERIAL_AFTER_MARCH
