#pragma once

// The helper program's PNG writer: quick settings for drawings.

#include <cstddef>
#include <cstdint>

// Writes pixels given as 0xAARRGGBB (alpha not premultiplied), stride
// pixels a row: an RGB PNG when every pixel is opaque, else an RGBA one, so
// that what a drawing leaves unpainted lets the page show through. False
// (and no file) when anything fails.
bool WriteRgbPng(const std::uint32_t* pixels, int width, int height, std::size_t stride, const char* path);
