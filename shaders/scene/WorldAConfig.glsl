// World A settings.
const float FAR = 200.0;
const int STEPS = 400;
const float REFL_NEAR = 0.1;
#define REFL_FACTOR 4
#define AO_WEIGHT 1.0
#define AO_RADIUS 1.0
// No MATERIAL_AFTER_MARCH (see Trace): here the material's one evaluation
// after the march costs what the march saves (docs/measurements.md).
