// WMF to PNG through libwmf's gd device, in the helper program: libwmf is
// not hardened against hostile pictures and has no limit of its own on the
// work a picture asks for.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "PngOut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const double kMaxWidth = 768, kMaxHeight = 512;
// Where Debian keeps the Type 1 fonts libwmf can draw text with.
const char* const kSystemFontDir = "/usr/share/fonts/type1/urw-base35/";

int status(void*, float) { return 0; }  // never cancels: the host's time budget ends the program

}  // namespace

int RenderWmfToPng(const unsigned char* data, std::size_t size, const char* pngPath) {
    if (data == nullptr || size == 0 || pngPath == nullptr) return 0;
    const char* fontsVariable = std::getenv("OFFICE_PLUGINS_FONTS");
    std::string fonts = fontsVariable != nullptr ? fontsVariable : "/opt/vivo/data/fonts/";
    if (fonts.empty() || fonts.back() != '/') fonts += '/';
    std::string fontDir = "--wmf-fontdir=" + fonts;
    std::string systemDir = std::string("--wmf-fontdir=") + kSystemFontDir;
    std::string fontMap = "--wmf-xtra-fontmap=" + fonts + "libwmf-fontmap.xml";
    // The extra font map is read only when asked for with --wmf-xtra-fonts.
    std::string useMap = "--wmf-xtra-fonts";
    std::vector<char*> argv = {const_cast<char*>(" "), &fontDir[0], &systemDir[0], &useMap[0], &fontMap[0], nullptr};

    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    options.argc = static_cast<int>(argv.size() - 1);
    options.argv = argv.data();
    wmfAPI* api = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ARGS | WMF_OPT_IGNORE_NONFATAL;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || api == nullptr) {
        if (api != nullptr) wmf_api_destroy(api);
        return 0;
    }
    bool ok = false;
    wmf_gd_t* device = WMF_GD_GetData(api);
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0;
    if (wmf_mem_open(api, const_cast<unsigned char*>(data), static_cast<long>(size)) == wmf_E_None) {
        wmf_status_function(api, nullptr, status);
        if (wmf_scan(api, 0, &bbox) == wmf_E_None && wmf_display_size(api, &width, &height, 72, 72) == wmf_E_None &&
            width > 0 && height > 0) {
            // The aspect ratio kept inside the box.
            const double scale = std::fmin(kMaxWidth / width, kMaxHeight / height);
            const long w = std::lround(width * scale), h = std::lround(height * scale);
            // Drawn into an image and written here: libwmf's own PNG writer
            // takes most of the time at its default settings.
            device->type = wmf_gd_image;
            device->bbox = bbox;
            device->width = static_cast<unsigned>(w > 0 ? w : 1);
            device->height = static_cast<unsigned>(h > 0 ? h : 1);
            if (wmf_play(api, 0, &bbox) == wmf_E_None && device->gd_image != nullptr) {
                const int* pixels = wmf_gd_image_pixels(device->gd_image);
                if (pixels != nullptr) {
                    // gd keeps 0..127 of transparency in the top byte: what
                    // the picture leaves unpainted stays clear.
                    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(device->width) * device->height);
                    for (std::size_t i = 0; i < rgb.size(); ++i) {
                        const std::uint32_t p = static_cast<std::uint32_t>(pixels[i]);
                        const unsigned clear = std::min(127u, (p >> 24) & 0x7F);
                        rgb[i] = static_cast<std::uint32_t>((127 - clear) * 255 / 127) << 24 | (p & 0xFFFFFF);
                    }
                    ok = WriteRgbPng(rgb.data(), static_cast<int>(device->width), static_cast<int>(device->height),
                                     device->width, pngPath);
                }
            }
        }
    }
    const bool destroyed = wmf_api_destroy(api) == wmf_E_None;
    if (!ok || !destroyed) {
        std::remove(pngPath);
        return 0;
    }
    return 1;
}
