// Stand-in: the sphere tracer.
// Stand-in body for the one-argument field that the common header declares;
// the real tracer defines it from the world's two-argument field.
float fField(vec3 p) { return FAR; }
