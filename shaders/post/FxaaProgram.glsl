#version 420
// Edge antialiasing of the linear HDR frame. For each pixel: find whether the
// local luma contrast is an edge, which way it runs and which neighbour lies
// across it, search along the edge for its two ends, and move the sample
// position across the edge by the share that the pixel's place on the edge
// (or its sub-pixel contrast, whichever is larger) calls for. The result is
// the input sampled at the moved position, all four channels, so the hit
// distance in alpha is filtered with the colour. Luma comes from rgb only.
//
// The move is in the pixels of the picture at the size it is shown at
// (uLevelScale: the render size over that): a smaller level of dynamic
// resolution finds its edges in its own pixels, but blends across them only
// as far as the full size would, since blending bright and dark in linear
// light over a wider share of the picture would brighten thin bright lines
// and, under a strong grading curve, darken the rest.
uniform vec2 uResolution;
uniform vec2 uLevelScale = vec2(1.0);
uniform sampler2D uImages[1];
out vec4 outColor0;

const vec3 LUMA = vec3(0.299, 0.587, 0.114);
const float EDGE_THRESHOLD = 0.166;      // relative to the brightest luma of the five
const float EDGE_THRESHOLD_MIN = 0.0833; // needed in any case
const float SUBPIX = 0.75;               // strength of the sub-pixel blend
const float END_FRACTION = 0.25;         // share of the gradient that ends an edge

float Luma(vec2 p) { return dot(texture(uImages[0], p).rgb, LUMA); }

// The reads an edge pixel makes after its first five, one per turn of the
// loop in main: the four corners, both ends of the edge, then the ends again
// as the search moves them outwards. A software rasterizer runs every line
// for every pixel of a block, the ones a condition leaves out included, so a
// pixel that is no edge would pay for all of these reads if they were
// written out in turn; in a loop it pays for one turn.
const int READ_CORNERS = 0;  // turns 0 to 3, in the order of CORNERS
const int READ_END_N = 4;
const int READ_END_P = 5;
const int SEARCH = 6;        // a step of the search, re-reading the ends it moved
const int DONE = 7;
const vec2 CORNERS[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0));
// How far each step of the search moves the ends, in texels; after the last
// step's move the ends are not read again.
const float SEARCH_STEPS[4] = float[4](1.5, 2.0, 4.0, 12.0);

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
    bool edge = !(range < max(EDGE_THRESHOLD_MIN, rangeMax * EDGE_THRESHOLD));

    float corner[4] = float[4](0.0, 0.0, 0.0, 0.0);  // downLeft, upRight, downRight, upLeft
    bool horizontal = false;
    vec2 across = vec2(0.0);
    vec2 along = vec2(0.0);
    float subpixF = 0.0;
    float gradientScaled = 0.0;
    float halfPair = 0.0;
    bool centreBelow = false;
    vec2 posN = pos;
    vec2 posP = pos;
    float endN = 0.0;
    float endP = 0.0;
    int stage = edge ? READ_CORNERS : DONE;
    int step = 0;
    bool pendingN = false;
    bool pendingP = false;
    for (;;)
    {
        // A step of the search begins: each end that has not found the
        // edge's end moves on and is read again, unless this was the last
        // step or both have found it.
        if (stage == SEARCH && !pendingN && !pendingP)
        {
            bool doneN = abs(endN) >= gradientScaled;
            bool doneP = abs(endP) >= gradientScaled;
            if (!doneN) posN -= along * SEARCH_STEPS[step];
            if (!doneP) posP += along * SEARCH_STEPS[step];
            if ((doneN && doneP) || step == 3)
                stage = DONE;
            pendingN = !doneN;
            pendingP = !doneP;
            ++step;
        }
        if (stage == DONE) break;

        bool readN = stage == READ_END_N || (stage == SEARCH && pendingN);
        vec2 at = stage < READ_END_N ? pos + CORNERS[min(stage, 3)] * c : readN ? posN : posP;
        float luma = Luma(at);

        if (stage < READ_END_N)
        {
            corner[min(stage, 3)] = luma;
            ++stage;
        }
        else if (readN)
        {
            endN = luma - halfPair;
            pendingN = false;
            stage = stage == READ_END_N ? READ_END_P : SEARCH;
        }
        else
        {
            endP = luma - halfPair;
            pendingP = false;
            stage = SEARCH;
        }

        if (stage == READ_END_N)
        {
            // The corners are in: which way the edge runs, which neighbour
            // lies across it, and where the search starts.
            float downLeft = corner[0];
            float upRight = corner[1];
            float downRight = corner[2];
            float upLeft = corner[3];

            // Second differences down the three columns against along the three rows.
            float columns = abs(upLeft + downLeft - 2.0 * left) + 2.0 * abs(up + down - 2.0 * M)
                          + abs(upRight + downRight - 2.0 * right);
            float rows = abs(upLeft + upRight - 2.0 * up) + 2.0 * abs(left + right - 2.0 * M)
                       + abs(downLeft + downRight - 2.0 * down);
            horizontal = columns >= rows;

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

            across = horizontal ? vec2(0.0, stepLength) : vec2(stepLength, 0.0);
            along = horizontal ? vec2(c.x, 0.0) : vec2(0.0, c.y);
            vec2 posB = pos + across * 0.5;

            subpixF = (3.0 - 2.0 * subpixC) * subpixC * subpixC;
            gradientScaled = gradient * END_FRACTION;
            halfPair = pairLuma * 0.5;
            centreBelow = M - halfPair < 0.0;

            posN = posB - along;
            posP = posB + along;
        }
    }

    float dstN = horizontal ? pos.x - posN.x : pos.y - posN.y;
    float dstP = horizontal ? posP.x - pos.x : posP.y - pos.y;
    bool goodSpan = dstN < dstP ? (endN < 0.0) != centreBelow : (endP < 0.0) != centreBelow;
    float pixelOffset = 0.5 - min(dstN, dstP) / (dstN + dstP);
    float offsetGood = goodSpan ? pixelOffset : 0.0;

    float subpixH = subpixF * subpixF * SUBPIX;
    float offset = max(offsetGood, subpixH);
    // At the full size the move is written as it always was, so that the
    // compiler fuses it as before and every bit stays; a level scales it.
    vec2 moved = pos + across * offset;
    vec2 movedAtLevel = pos + across * (offset * uLevelScale);
    outColor0 = edge ? texture(uImages[0], uLevelScale == vec2(1.0) ? moved : movedAtLevel) : centre;
}
