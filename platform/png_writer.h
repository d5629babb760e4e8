#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA8 pixels, top row first, as an RGB PNG that appears whole or not
// at all (see output_file.h). False, with one line's cause in `error`.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);
