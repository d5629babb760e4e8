#version 420
// Edge antialiasing of the linear HDR frame. For each pixel: find whether the
// local luma contrast is an edge, which way it runs and which neighbour lies
// across it, search along the edge for its two ends, and move the sample
// position across the edge by the share that the pixel's place on the edge
// (or its sub-pixel contrast, whichever is larger) calls for. The result is
// the input sampled at the moved position, all four channels, so the hit
// distance in alpha is filtered with the colour. Luma comes from rgb only.
uniform vec2 uResolution;
uniform sampler2D uImages[1];
out vec4 outColor0;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);
const float EDGE_THRESHOLD = 0.166;      // relative to the brightest luma of the five
const float EDGE_THRESHOLD_MIN = 0.0833; // needed in any case
const float SUBPIX = 0.75;               // strength of the sub-pixel blend
const float END_FRACTION = 0.25;         // share of the gradient that ends an edge

float Luma(vec2 p) { return dot(texture(uImages[0], p).rgb, LUMA); }

// One step of the edge-end search: moves each end that has not yet found the
// edge's end by q texels along the edge, and re-reads it unless this was the
// last step. Returns whether the search goes on.
bool SearchStep(float q, bool last, vec2 along, float halfPair, float gradientScaled,
                inout vec2 posN, inout vec2 posP, inout float endN, inout float endP)
{
    bool doneN = abs(endN) >= gradientScaled;
    bool doneP = abs(endP) >= gradientScaled;
    if (!doneN) posN -= along * q;
    if (!doneP) posP += along * q;
    if ((doneN && doneP) || last) return false;
    if (!doneN) endN = Luma(posN) - halfPair;
    if (!doneP) endP = Luma(posP) - halfPair;
    return true;
}

void main()
{
    vec2 c = 1.0 / uResolution;
    vec2 pos = gl_FragCoord.xy / uResolution;

    vec4 centre = texture(uImages[0], pos);
    float M = dot(centre.rgb, LUMA);
    float up = Luma(pos + vec2(0.0, c.y));
    float down = Luma(pos - vec2(0.0, c.y));
    float right = Luma(pos + vec2(c.x, 0.0));
    float left = Luma(pos - vec2(c.x, 0.0));

    float rangeMax = max(M, max(max(up, down), max(left, right)));
    float rangeMin = min(M, min(min(up, down), min(left, right)));
    float range = rangeMax - rangeMin;
    if (range < max(EDGE_THRESHOLD_MIN, rangeMax * EDGE_THRESHOLD))
    {
        outColor0 = centre;
        return;
    }

    float downLeft = Luma(pos + vec2(-c.x, -c.y));
    float upRight = Luma(pos + vec2(c.x, c.y));
    float downRight = Luma(pos + vec2(c.x, -c.y));
    float upLeft = Luma(pos + vec2(-c.x, c.y));

    // Second differences down the three columns against along the three rows.
    float columns = abs(upLeft + downLeft - 2.0 * left) + 2.0 * abs(up + down - 2.0 * M)
                  + abs(upRight + downRight - 2.0 * right);
    float rows = abs(upLeft + upRight - 2.0 * up) + 2.0 * abs(left + right - 2.0 * M)
               + abs(downLeft + downRight - 2.0 * down);
    bool horizontal = columns >= rows;

    float negative = horizontal ? down : left;
    float positive = horizontal ? up : right;
    float stepLength = horizontal ? c.y : c.x;

    float gradNeg = negative - M;
    float gradPos = positive - M;
    float gradient = max(abs(gradNeg), abs(gradPos));

    float average = (2.0 * (up + down + left + right) + (downLeft + upRight + downRight + upLeft)) * (1.0 / 12.0);
    float subpixC = clamp(abs(average - M) / range, 0.0, 1.0);

    float pairLuma;
    if (abs(gradPos) < abs(gradNeg))
    {
        stepLength = -stepLength;
        pairLuma = negative + M;
    }
    else
        pairLuma = positive + M;

    vec2 across = horizontal ? vec2(0.0, stepLength) : vec2(stepLength, 0.0);
    vec2 along = horizontal ? vec2(c.x, 0.0) : vec2(0.0, c.y);
    vec2 posB = pos + across * 0.5;

    float subpixF = (3.0 - 2.0 * subpixC) * subpixC * subpixC;
    float gradientScaled = gradient * END_FRACTION;
    float halfPair = pairLuma * 0.5;
    bool centreBelow = M - halfPair < 0.0;

    vec2 posN = posB - along;
    vec2 posP = posB + along;
    float endN = Luma(posN) - halfPair;
    float endP = Luma(posP) - halfPair;
    if (SearchStep(1.5, false, along, halfPair, gradientScaled, posN, posP, endN, endP)
        && SearchStep(2.0, false, along, halfPair, gradientScaled, posN, posP, endN, endP)
        && SearchStep(4.0, false, along, halfPair, gradientScaled, posN, posP, endN, endP))
        SearchStep(12.0, true, along, halfPair, gradientScaled, posN, posP, endN, endP);

    float dstN = horizontal ? pos.x - posN.x : pos.y - posN.y;
    float dstP = horizontal ? posP.x - pos.x : posP.y - pos.y;
    bool goodSpan = dstN < dstP ? (endN < 0.0) != centreBelow : (endP < 0.0) != centreBelow;
    float pixelOffset = 0.5 - min(dstN, dstP) / (dstN + dstP);
    float offsetGood = goodSpan ? pixelOffset : 0.0;

    float subpixH = subpixF * subpixF * SUBPIX;
    float offset = max(offsetGood, subpixH);
    outColor0 = texture(uImages[0], pos + across * offset);
}
