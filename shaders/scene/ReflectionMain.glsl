// Stand-in reflections: none.
void main() { outColor0 = vec4(0.0); }
