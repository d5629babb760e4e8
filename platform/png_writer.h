#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Small files, or quick encoding at a somewhat larger size.
enum class PngEffort { Small, Fast };

// Writes RGBA8 pixels, top row first, as an RGB PNG that appears whole or not
// at all (see output_file.h). False, with one line's cause in `error`.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error,
              PngEffort effort = PngEffort::Small);
