// The pattern, drawn once while the production loads into a 256 x 256
// render-once target ("once = true" in production.toml): whatever costs
// too much to compute per pixel and per frame, but never changes, belongs
// in such an image. The scenes read it with texture().
//
//   r  smooth noise, large features
//   g  smooth noise, finer, independent of r
//   b  panel lines: a grid of rounded tiles, 1 on their seams
//
// A render-once image repeats when read past its edges, so everything here
// tiles: the noise's lattice wraps around at the image's edges.

// Noise on a lattice of `period` x `period` cells over the image, with the
// cells' values wrapped so that the right edge meets the left one.
float TilingNoise(vec2 uv, int period, int seed)
{
    vec2 p = uv * float(period);
    ivec2 cell = ivec2(floor(p));
    vec2 f = p - floor(p);
    vec2 w = f * f * (3.0 - 2.0 * f);  // eased, so that the cells do not show
    float corner00 = Random(ivec3((cell + ivec2(0, 0)) % period, seed));
    float corner10 = Random(ivec3((cell + ivec2(1, 0)) % period, seed));
    float corner01 = Random(ivec3((cell + ivec2(0, 1)) % period, seed));
    float corner11 = Random(ivec3((cell + ivec2(1, 1)) % period, seed));
    return mix(mix(corner00, corner10, w.x), mix(corner01, corner11, w.x), w.y);
}

// Octaves of noise, each twice as fine and half as strong: from 0 to 1.
float Layered(vec2 uv, int period, int seed)
{
    float sum = 0.0;
    float weight = 0.5;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += weight * TilingNoise(uv, period, seed + octave);
        period *= 2;
        weight *= 0.5;
    }
    return sum / 0.9375;  // the weights' total
}

float PanelSeams(vec2 uv)
{
    vec2 inTile = fract(uv * 8.0) - 0.5;                 // 8 x 8 tiles
    vec2 edge = max(abs(inTile) - 0.38, 0.0);            // rounded corners
    float distanceOut = length(edge) - 0.07;
    return smoothstep(-0.02, 0.02, distanceOut);
}

void main()
{
    vec2 uv = TargetUV();
    outColor0 = vec4(Layered(uv, 4, 1), Layered(uv, 16, 11), PanelSeams(uv), 1.0);
}
