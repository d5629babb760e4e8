// World B settings.
const float FAR = 400.0;
const int STEPS = 400;
const float REFL_NEAR = 0.1;
#define REFL_FACTOR 4
#define AO_WEIGHT 1.0
#define AO_RADIUS 1.0
