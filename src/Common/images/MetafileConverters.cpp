#include "Common/images/MetafileConverters.h"

#include <dlfcn.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/ByteReader.h"
#include "Common/DynamicSymbol.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "TrDispatcher/OfficeParams.h"

namespace {

// Where Debian keeps the Type 1 fonts libwmf can draw text with.
const char* const kSystemFontDir = "/usr/share/fonts/type1/urw-base35/";

int status(void*, float) { return 0; }  // never cancels

}  // namespace

void CWmfConverter::FitInBox(double width, double height, unsigned& outWidth, unsigned& outHeight) {
    if (!(width > 0) || !(height > 0)) {
        outWidth = outHeight = 0;
        return;
    }
    const double scale = std::fmin(kMaxWidth / width, kMaxHeight / height);
    outWidth = static_cast<unsigned>(std::lround(width * scale));
    outHeight = static_cast<unsigned>(std::lround(height * scale));
    if (outWidth < 1) outWidth = 1;
    if (outHeight < 1) outHeight = 1;
}

bool CWmfConverter::IsPlausibleWmf(const unsigned char* data, std::size_t size) {
    if (data == nullptr) return false;
    try {
        common::ByteReader r(data, size);
        if (size >= 22 && r.u32() == 0x9AC6CDD7u) r.seek(22);
        else r.seek(0);
        common::ByteReader header = r.sub(18);
        const std::uint16_t type = header.u16(), headerWords = header.u16(), version = header.u16();
        if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) return false;
        header.skip(6);
        // libwmf allocates by the declared largest record: it must be one the
        // data can hold.
        const std::uint64_t maxRecord = header.u32();
        if (maxRecord < 3 || maxRecord * 2 > size) return false;
        // Every record: a size in 16-bit words of at least 3 and at most the
        // declared largest, inside the data; the last one is the end record.
        while (r.remaining() >= 6) {
            const std::size_t at = r.position();
            const std::uint64_t words = r.u32();
            const std::uint16_t function = r.u16();
            if (words < 3 || words > maxRecord || at + words * 2 > size) return false;
            if (function == 0x0000) return true;
            r.seek(at + static_cast<std::size_t>(words * 2));
        }
    } catch (const common::ShortRead&) {
    }
    return false;
}

namespace {

// libwmf (with the X11, font and image libraries it needs) is loaded when the
// first WMF picture is drawn: most conversions have none.
struct WmfLibrary {
    decltype(&::wmf_api_create) api_create = nullptr;
    decltype(&::wmf_api_destroy) api_destroy = nullptr;
    decltype(&::wmf_mem_open) mem_open = nullptr;
    decltype(&::wmf_file_open) file_open = nullptr;
    decltype(&::wmf_status_function) status_function = nullptr;
    decltype(&::wmf_scan) scan = nullptr;
    decltype(&::wmf_display_size) display_size = nullptr;
    decltype(&::wmf_play) play = nullptr;
    decltype(&::wmf_gd_function) gd_function = nullptr;
    bool ok = false;
};

const WmfLibrary& wmfLibrary() {
    static const WmfLibrary library = [] {
        WmfLibrary l;
        void* wmf = dlopen("libwmf-0.2.so.7", RTLD_NOW | RTLD_LOCAL);
        l.ok = common::BindSymbol(wmf, "wmf_api_create", l.api_create) && common::BindSymbol(wmf, "wmf_api_destroy", l.api_destroy) &&
               common::BindSymbol(wmf, "wmf_mem_open", l.mem_open) && common::BindSymbol(wmf, "wmf_file_open", l.file_open) &&
               common::BindSymbol(wmf, "wmf_status_function", l.status_function) && common::BindSymbol(wmf, "wmf_scan", l.scan) &&
               common::BindSymbol(wmf, "wmf_display_size", l.display_size) && common::BindSymbol(wmf, "wmf_play", l.play) &&
               common::BindSymbol(wmf, "wmf_gd_function", l.gd_function);
        if (!l.ok) TSRO_LOG_ERROR("WMF pictures are not drawn: libwmf could not be loaded");
        return l;
    }();
    return library;
}

bool renderWmf(const unsigned char* data, std::size_t size, const char* wmfPath, const char* pngPath) {
    const WmfLibrary& wmf = wmfLibrary();
    if (!wmf.ok) return false;
    FILE* out = std::fopen(pngPath, "wb");
    if (out == nullptr) {
        TSRO_LOG_ERROR("unable to write to %s. Skipping...", pngPath);
        return false;
    }
    const char* fonts = COfficeParamsBase::getInstance().getValue(eFontsFolder);
    std::string fontDir = std::string("--wmf-fontdir=") + (fonts != nullptr ? fonts : "");
    std::string systemDir = std::string("--wmf-fontdir=") + kSystemFontDir;
    std::string fontMap = std::string("--wmf-xtra-fontmap=") + (fonts != nullptr ? fonts : "") + "libwmf-fontmap.xml";
    // The extra font map is read only when asked for with --wmf-xtra-fonts.
    std::string useMap = "--wmf-xtra-fonts";
    std::vector<char*> argv = {const_cast<char*>(" "), &fontDir[0], &systemDir[0], &useMap[0], &fontMap[0], nullptr};

    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf.gd_function;
    options.argc = static_cast<int>(argv.size() - 1);
    options.argv = argv.data();
    wmfAPI* api = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_ARGS | WMF_OPT_IGNORE_NONFATAL;
    bool ok = false;
    if (wmf.api_create(&api, flags, &options) != wmf_E_None || api == nullptr) {
        TSRO_LOG_ERROR("wmf2gd: libwmf could not start");
        if (api != nullptr) wmf.api_destroy(api);
        std::fclose(out);
        std::remove(pngPath);
        return false;
    }
    wmf_gd_t* device = WMF_GD_GetData(api);
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0;
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0) {
        TSRO_LOG_ERROR("wmf2gd: libwmf does not support PNG conversion");
    } else if ((data != nullptr ? wmf.mem_open(api, const_cast<unsigned char*>(data), static_cast<long>(size))
                                : wmf.file_open(api, wmfPath)) != wmf_E_None) {
        TSRO_LOG_ERROR("wmf2gd: cannot open the metafile");
    } else {
        wmf.status_function(api, nullptr, status);
        if (wmf.scan(api, 0, &bbox) == wmf_E_None &&
            wmf.display_size(api, &width, &height, 72, 72) == wmf_E_None) {
            if (width == 0 || height == 0) {
                TSRO_LOG_ERROR("Bad image size");
            } else {
                unsigned w = 0, h = 0;
                CWmfConverter::FitInBox(width, height, w, h);
                device->type = wmf_gd_png;
                device->flags |= WMF_GD_OUTPUT_FILE;
                device->file = out;
                device->bbox = bbox;
                device->width = w;
                device->height = h;
                ok = wmf.play(api, 0, &bbox) == wmf_E_None;
            }
        }
    }
    const bool destroyed = wmf.api_destroy(api) == wmf_E_None;
    std::fclose(out);
    if (!ok || !destroyed) std::remove(pngPath);
    return ok && destroyed;
}

}  // namespace

bool CWmfConverter::ConvertWmfToPng_memory(const char* data, int size, const char* pngPath) {
    if (data == nullptr || pngPath == nullptr || size < 1) return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    if (!IsPlausibleWmf(bytes, static_cast<std::size_t>(size))) {
        TSRO_LOG_WARNING("Metafile is not a well-formed WMF; skipped");
        return false;
    }
    return renderWmf(bytes, static_cast<std::size_t>(size), nullptr, pngPath);
}

bool CWmfConverter::ConvertWmfToPng_file(const char* wmfPath, const char* pngPath) {
    if (wmfPath == nullptr || pngPath == nullptr) return false;
    // Read it whole: the same checks as for memory apply.
    FILE* in = std::fopen(wmfPath, "rb");
    if (in == nullptr) return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    return ConvertWmfToPng_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), pngPath);
}

namespace common {
namespace images {

bool CEmfConverter::IsPlausibleEmf(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < 88) return false;
    try {
        common::ByteReader r(data, size);
        const std::uint32_t type = r.u32(), headerSize = r.u32();
        r.seek(40);
        const std::uint32_t signature = r.u32();
        r.seek(48);
        const std::uint32_t bytes = r.u32();
        if (type != 1 || headerSize < 88 || headerSize > size || signature != 0x464D4520u) return false;
        if (bytes > size) return false;
        // The records end where the header says the file does.
        common::ByteReader records(data, bytes >= headerSize ? bytes : size);
        records.seek(headerSize);
        while (records.remaining() >= 8) {
            const std::size_t at = records.position();
            const std::uint32_t recordType = records.u32(), recordSize = records.u32();
            if (recordSize < 8 || recordSize % 4 != 0 || recordSize > records.size() - at) return false;
            if (recordType == 14) return true;  // EMR_EOF
            records.seek(at + recordSize);
        }
    } catch (const common::ShortRead&) {
    }
    return false;
}

std::string CEmfConverter::PngName(const std::string& narrowPath, const std::wstring& widePath) {
    const std::wstring::size_type dot = widePath.rfind(L'.');
    if (dot == std::wstring::npos) return narrowPath + ".png";
    return common::narrowBytes(widePath.substr(0, dot)) + ".png";
}

std::string CEmfConverter::EmfName(const std::string& narrowPath) {
    const std::string::size_type dot = narrowPath.rfind('.');
    if (dot == std::string::npos) return narrowPath + ".emf";
    return narrowPath.substr(0, dot + 1) + "emf";
}

namespace {

typedef int (*ConvertFunction)(const char*, const char*);

// The converter library is optional: looked up once.
ConvertFunction converter() {
    static bool looked = false;
    static ConvertFunction function = nullptr;
    if (looked) return function;
    looked = true;
    void* library = dlopen("libemf_converter.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Beside the binary that holds this code (the library, or a test).
        Dl_info self;
        if (dladdr(reinterpret_cast<void*>(&CEmfConverter::IsPlausibleEmf), &self) != 0 && self.dli_fname != nullptr) {
            std::string path = self.dli_fname;
            const std::string::size_type slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libemf_converter.so";
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (library == nullptr) {
        TSRO_LOG_WARNING("No EMF converter library (%s); EMF pictures are skipped", dlerror());
        return nullptr;
    }
    // EMF::EMFConverter::convert(const char*, const char*)
    function = reinterpret_cast<ConvertFunction>(dlsym(library, "_ZN3EMF12EMFConverter7convertEPKcS2_"));
    if (function == nullptr) TSRO_LOG_WARNING("The EMF converter library has no convert function");
    return function;
}

}  // namespace

int CEmfConverter::convertToPngFromMemory(const char* data, unsigned size, std::string narrowPath,
                                          std::wstring widePath) {
    if (data == nullptr || size == 0) return 0;
    if (!IsPlausibleEmf(reinterpret_cast<const unsigned char*>(data), size)) {
        TSRO_LOG_WARNING("Metafile is not a well-formed EMF; skipped");
        return 0;
    }
    ConvertFunction convert = converter();
    if (convert == nullptr) return 0;
    const std::string png = PngName(narrowPath, widePath);
    const std::string emf = EmfName(narrowPath);
    FILE* f = std::fopen(emf.c_str(), "wb");
    if (f == nullptr) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    return convert(emf.c_str(), png.c_str());
}

}  // namespace images
}  // namespace common
