// tessaro-emf2png: EMF to SVG with libemf2svg, SVG to PNG with librsvg and
// cairo; WMF to PNG with libwmf. The picture keeps its aspect ratio inside
// a 768 x 512 box. Runs as a program of its own, with a memory limit: those
// libraries are not hardened against hostile pictures, one of them may
// abort the process, and none bounds the work a picture asks for.

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include "PngOut.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const double kMaxWidth = 768, kMaxHeight = 512;
// Pictures of drawings are large flat areas: a low zlib level without row
// filters writes them in half the time of the defaults (zlib's level 6 and
// libpng's trial of every filter, which cost more than the drawing itself),
// and no larger.
const int kPngCompression = 3;
const int kPngFilters = PNG_FILTER_NONE;

}  // namespace

bool WriteRgbPng(const std::uint32_t* pixels, int width, int height, std::size_t stride, const char* path) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < static_cast<std::size_t>(width)) return false;
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y)
        for (int x = 0; x < width && opaque; ++x) opaque = (pixels[static_cast<std::size_t>(y) * stride + x] >> 24) == 0xFF;
    const int channels = opaque ? 3 : 4;
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * channels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_compression_level(png, kPngCompression);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * stride;
            unsigned char* to = row.data();
            for (int x = 0; x < width; ++x, to += channels) {
                to[0] = static_cast<unsigned char>(line[x] >> 16);
                to[1] = static_cast<unsigned char>(line[x] >> 8);
                to[2] = static_cast<unsigned char>(line[x]);
                if (!opaque) to[3] = static_cast<unsigned char>(line[x] >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::remove(path);
        return false;
    }
    return true;
}

namespace {

// An image surface as a PNG: native-endian 0xAARRGGBB, premultiplied, made
// plain again.
bool writePng(cairo_surface_t* surface, const char* path) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data == nullptr || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 || stride % 4 != 0) return false;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = line[x], a = p >> 24;
            auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            plain[static_cast<std::size_t>(y) * width + x] =
                a == 0xFF ? p : a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
        }
    }
    return WriteRgbPng(plain.data(), width, height, static_cast<std::size_t>(width), path);
}

bool readFile(const char* path, std::vector<char>& out) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    std::fclose(f);
    return !out.empty();
}

bool nameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

// libemf2svg writes some elements with an attribute twice, which SVG
// parsers refuse: keep the first of each.
std::string dropDuplicateAttributes(const std::string& svg) {
    std::string out;
    out.reserve(svg.size());
    const std::size_t n = svg.size();
    std::size_t i = 0;
    while (i < n) {
        if (svg.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t end = svg.find("]]>", i);
            const std::size_t stop = end == std::string::npos ? n : end + 3;
            out.append(svg, i, stop - i);
            i = stop;
            continue;
        }
        if (svg[i] != '<' || i + 1 >= n || !nameChar(svg[i + 1]) || svg[i + 1] == '-') {
            out.push_back(svg[i++]);
            continue;
        }
        std::size_t j = i + 1;
        while (j < n && nameChar(svg[j])) ++j;
        out.append(svg, i, j - i);
        std::vector<std::string> seen;
        for (;;) {
            while (j < n && (svg[j] == ' ' || svg[j] == '\t' || svg[j] == '\n' || svg[j] == '\r')) ++j;
            if (j >= n || svg[j] == '>' || svg[j] == '/' || !nameChar(svg[j])) break;
            const std::size_t nameStart = j;
            while (j < n && nameChar(svg[j])) ++j;
            const std::string name = svg.substr(nameStart, j - nameStart);
            while (j < n && svg[j] == ' ') ++j;
            if (j >= n || svg[j] != '=') break;
            ++j;
            while (j < n && svg[j] == ' ') ++j;
            if (j >= n || (svg[j] != '"' && svg[j] != '\'')) break;
            const char quote = svg[j];
            const std::size_t valueEnd = svg.find(quote, j + 1);
            if (valueEnd == std::string::npos) break;
            bool duplicate = false;
            for (const std::string& s : seen) duplicate = duplicate || s == name;
            if (!duplicate) {
                seen.push_back(name);
                out.push_back(' ');
                out.append(svg, nameStart, valueEnd + 1 - nameStart);
            }
            j = valueEnd + 1;
        }
        i = j;
    }
    return out;
}

}  // namespace

int RenderWmfToPng(const unsigned char* data, std::size_t size, const char* pngPath);

// Renders in this process; the helper program calls it.
int RenderEmfToPng(const char* emfPath, const char* pngPath) {
    if (emfPath == nullptr || pngPath == nullptr) return 0;
    std::vector<char> emf;
    if (!readFile(emfPath, emf)) return 0;
    // A WMF, placeable or not, goes to libwmf.
    const unsigned char* d = reinterpret_cast<const unsigned char*>(emf.data());
    const bool placeable = emf.size() >= 4 && d[0] == 0xD7 && d[1] == 0xCD && d[2] == 0xC6 && d[3] == 0x9A;
    const bool bare = emf.size() >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0;
    if (placeable || bare) return RenderWmfToPng(d, emf.size(), pngPath);

    generatorOptions options = {};
    options.svgDelimiter = true;
    // EMF+ records inside comments are not trusted to libemf2svg (its parser
    // reads past them on damaged input); the EMF records every such file
    // also carries are drawn instead.
    options.emfplus = false;
    char* svg = nullptr;
    std::size_t svgLength = 0;
    if (emf2svg(emf.data(), emf.size(), &svg, &svgLength, &options) != 1 || svg == nullptr) {
        std::free(svg);
        return 0;
    }
    const std::string fixed = dropDuplicateAttributes(std::string(svg, svgLength));
    std::free(svg);
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(fixed.data()), fixed.size(), &error);
    if (handle == nullptr) {
        if (error != nullptr) g_error_free(error);
        return 0;
    }
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width > 0) || !(height > 0)) {
        // Sizes in percent: the view box gives the proportions.
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength w, h;
        RsvgRectangle box = {0, 0, 0, 0};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
        if (hasViewBox) {
            width = box.width;
            height = box.height;
        }
    }
    int result = 0;
    if (width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
        const double scale = std::fmin(kMaxWidth / width, kMaxHeight / height);
        const int w = static_cast<int>(std::lround(width * scale)), h = static_cast<int>(std::lround(height * scale));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w > 0 ? w : 1, h > 0 ? h : 1);
        cairo_t* cr = cairo_create(surface);
        // What the picture leaves unpainted stays clear: slides show through it.
        RsvgRectangle viewport = {0, 0, static_cast<double>(w), static_cast<double>(h)};
        if (rsvg_handle_render_document(handle, cr, &viewport, &error) &&
            writePng(surface, pngPath))
            result = 1;
        if (error != nullptr) g_error_free(error);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return result;
}

namespace {

// Requests on standard input: the EMF path and the PNG path, each ending in
// a NUL byte; each answered with one byte, '1' or '0'. The libraries are
// loaded once for all the pictures of a conversion. Ends at end of input or
// after a while without requests.
int serve() {
    const int idleMs = 10000;
    const std::size_t maxRequest = 1 << 16;
    // What the libraries print must not mix with the answers.
    const int answers = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (answers < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) return 1;
    close(null);
    std::string pending;
    std::vector<std::string> fields;
    char buffer[4096];
    for (;;) {
        while (fields.size() < 2) {
            const std::size_t nul = pending.find('\0');
            if (nul != std::string::npos) {
                fields.push_back(pending.substr(0, nul));
                pending.erase(0, nul + 1);
                continue;
            }
            if (pending.size() > maxRequest) return 1;
            struct pollfd in = {STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&in, 1, idleMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return 0;
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        const char answer = RenderEmfToPng(fields[0].c_str(), fields[1].c_str()) == 1 ? '1' : '0';
        fields.clear();
        if (write(answers, &answer, 1) != 1) return 1;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define TESSARO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARO_UNDER_ASAN 1
#endif
#endif

int main(int argc, char** argv) {
    // What one picture may take: a hostile one runs out here and ends this
    // program, not the host. The address sanitizer reserves far more
    // address space than this for its own bookkeeping.
#ifndef TESSARO_UNDER_ASAN
    const char* limit = std::getenv("TESSARO_HELPER_MEMORY_MIB");
    const long mib = limit != nullptr && std::atol(limit) > 0 ? std::atol(limit) : 512;
    struct rlimit memory;
    memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(mib) << 20;
    setrlimit(RLIMIT_AS, &memory);
#endif
    if (argc == 2 && std::string(argv[1]) == "--serve") return serve();
    if (argc != 3) {
        std::fprintf(stderr, "usage: tessaro-emf2png INPUT.emf OUTPUT.png\n       tessaro-emf2png --serve\n");
        return 64;
    }
    return RenderEmfToPng(argv[1], argv[2]) == 1 ? 0 : 1;
}

// Under the address sanitizer, the font libraries' one-time caches would be
// reported as leaks when this short-lived program ends.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "detect_leaks=0";
}
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "detect_leaks=0";
}
