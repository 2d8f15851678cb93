#pragma once

#include <gd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct Picture {
    int width = 0, height = 0, colours = 0;
};

// Size of a PNG and how many distinct colours (up to 16) a sample of it shows;
// all zero when the file is not a readable PNG.
inline Picture inspectPng(const std::string& path) {
    Picture p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return p;
    gdImagePtr im = gdImageCreateFromPng(f);
    std::fclose(f);
    if (im == nullptr) return p;
    p.width = gdImageSX(im);
    p.height = gdImageSY(im);
    std::vector<int> seen;
    for (int y = 0; y < p.height; y += 3)
        for (int x = 0; x < p.width; x += 3) {
            const int c = gdImageGetTrueColorPixel(im, x, y);
            bool known = false;
            for (int s : seen) known = known || s == c;
            if (!known && seen.size() < 16) seen.push_back(c);
        }
    p.colours = static_cast<int>(seen.size());
    gdImageDestroy(im);
    return p;
}

}  // namespace testsupport
