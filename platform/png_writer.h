#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes RGBA8 pixels, top row first, as an RGB PNG. False, with the cause in
// `error`, when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);
