#pragma once

// The helper program's PNG writer: quick settings for drawings.

#include <cstddef>
#include <cstdint>

// Writes pixels given as 0x..RRGGBB (the top byte ignored), stride pixels
// a row, as an RGB PNG. False (and no file) when anything fails.
bool WriteRgbPng(const std::uint32_t* pixels, int width, int height, std::size_t stride, const char* path);
