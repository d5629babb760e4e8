// Random numbers from whole-number coordinates: the same coordinates always
// give the same number, which is what noise and per-cell variation need.
// Integer arithmetic wraps around exactly on every GPU, where the classic
// sin-based tricks lose precision on some.

// Xor-shifts and multiplications by odd numbers (the fractions of the golden
// ratio and of the square root of 2, in 32 bits) scatter every input bit
// over the whole word.
uint Mix(uint h)
{
    h ^= h >> 16u;
    h *= 0x9E3779B9u;
    h ^= h >> 15u;
    h *= 0x6A09E667u;
    h ^= h >> 16u;
    return h;
}

// From 0 to 1 (1 excluded).
float Random(ivec3 cell)
{
    uvec3 u = uvec3(cell);
    uint h = Mix(u.x + Mix(u.y + Mix(u.z)));
    return float(h >> 8u) / 16777216.0;
}
