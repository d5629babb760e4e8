// The lens-dirt image, drawn once in the precalc frame at the screen's size:
// a thousand soft coloured spots (discs, about one in five a hexagon, about
// one in four only an outline) laid out in height-normalised coordinates, over
// a faint blue tint and a noise haze. The bloom composite uses its rgb as a
// per-channel blend weight; alpha is 1 plus the haze and is not read.
void main()
{
    // Centred coordinates: y from -1 to 1, x by the aspect.
    vec2 b = (2.0 * gl_FragCoord.xy - uResolution) / uResolution.y;
    float v = 0.7 * perlin(16.0 * b + snoise(8.0 * b), 8, 2.0, 0.5) +
              0.35 * perlin(16.0 * b + snoise(16.0 * b), 8, 2.0, 0.5);

    vec3 S = vec3(0.0);
    for (int n = 0; n < 1000; ++n)
    {
        float i = float(n);
        float r = cub(h1(i * 2.2 - 1000.0) + 0.2) * 0.1 + 0.05;
        vec2 c = b - (h2(i * 0.8 + 2000.0) * 4.0 - 2.0);
        float d;
        if (h1(i * 0.22 + 1500.0) > 0.8)
        {
            pR(c, h1(i));
            d = -fHexagon(c, r);
        }
        else
        {
            d = r - length(c);
        }
        // An outline: a ring of half-width 0.1 r on the edge.
        if (h1(i * 0.12 + 40.0) > 0.75) d = (0.1 * r - abs(d)) * 2.0;
        float k = 30.0 + 30.0 * h1(i * PI - 2000.0);
        vec4 cl = h4(i);
        vec3 colour = hsv2rgb(fract(cub(cl.x * 0.8) + 0.1), cl.y * cl.z * 0.6, cub(cl.w) / (0.5 + r * 80.0));
        S += sat(d * k) * colour;
    }

    float haze = sqr(sqr(sqr(v)));
    outColor0 = vec4(S.r + haze + 0.02 * (0.5 - 0.5 * S.r),
                     S.g + haze + 0.01 * (0.5 - 0.5 * S.g),
                     S.b + haze + 0.05 * (0.5 - 0.5 * S.g) + 0.01 * (0.5 - 0.5 * S.r),
                     1.0 + haze);
}

// No tracer in this program: a body for the header's one-argument field, which
// the header's Shadow calls but main never reaches.
float fField(vec3 p) { return 0.0; }
