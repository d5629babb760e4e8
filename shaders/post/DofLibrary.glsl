#version 420
// Stand-in depth-of-field library.
uniform sampler2D uImages[10];
out vec4 outColor0;
