#version 420
// Halves an image with a 2 x 2 box filter: the destination pixel (i, j) is the
// mean of the source texels (2i, 2j) .. (2i + 1, 2j + 1), fetched unfiltered,
// all four channels. With an odd source size the last row or column is never
// read.
uniform sampler2D uImages[1];
out vec4 outColor0;

void main()
{
    ivec2 p = 2 * ivec2(gl_FragCoord.xy);
    outColor0 = 0.25 * (texelFetch(uImages[0], p, 0) + texelFetch(uImages[0], p + ivec2(1, 0), 0)
                      + texelFetch(uImages[0], p + ivec2(0, 1), 0) + texelFetch(uImages[0], p + ivec2(1, 1), 0));
}
