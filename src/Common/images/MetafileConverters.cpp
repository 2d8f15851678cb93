/*
 * Checks that picture bytes form a well-formed WMF or EMF, then has an optionally loaded converter
 * library render them to PNG; other pictures are written unchanged. SavePictureBytes picks the
 * route from the bytes themselves. Both metafile routes run a structure check first and then
 * ConvertInHelper. It writes the bytes to a scratch file, calls the library with the helper time
 * left, and charges the elapsed time back to the conversion context. The library is looked up
 * once, and every later call reuses that result, including a failed lookup.
 */
#include "Common/images/MetafileConverters.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Common/ByteReader.h"
#include "Common/ConversionContext.h"
#include "Common/FileSystem.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/images/PictureKind.h"

// The smaller of the two ratios is used, so the picture keeps its aspect ratio and meets one side
// of the box. The result is raised to 1 where an extreme ratio would round to 0.
void CWmfConverter::FitInBox(double width, double height, unsigned& outWidth, unsigned& outHeight) {
    // Written as !(x > 0) so that NaN sizes also give 0 by 0.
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

// Data may start with an extra 22-byte header marked by a four-byte key, which is skipped; the
// 18-byte standard header follows. A read past the end throws ShortRead, and the catch turns that
// into false.
bool CWmfConverter::IsPlausibleWmf(const unsigned char* data, std::size_t size) {
    if (data == nullptr) return false;
    try {
        common::ByteReader r(data, size);
        // The key is read only when size >= 22, because the condition stops at the size test
        // otherwise.
        if (size >= 22 && r.u32() == 0x9AC6CDD7u) r.seek(22);
        else r.seek(0);
        common::ByteReader header = r.sub(18);
        const std::uint16_t type = header.u16(), headerWords = header.u16(), version = header.u16();
        if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300)) return false;
        header.skip(6);
        // libwmf allocates by the declared largest record: it must be one the
        // data can hold.
        const std::uint64_t maxRecord = header.u32();
        // Example: a declared largest record of 100 words needs at least 200 bytes of data.
        if (maxRecord < 3 || maxRecord * 2 > size) return false;
        // Every record: a size in 16-bit words of at least 3 and at most the
        // declared largest, inside the data; the last one is the end record.
        while (r.remaining() >= 6) {
            const std::size_t at = r.position();
            const std::uint64_t words = r.u32();
            const std::uint16_t function = r.u16();
            // The sizes are 64-bit, so a large declared size is compared with the data length
            // without wrapping.
            if (words < 3 || words > maxRecord || at + words * 2 > size) return false;
            // A function of 0 ends the walk with success; running out of data before it gives
            // false.
            if (function == 0x0000) return true;
            r.seek(at + static_cast<std::size_t>(words * 2));
        }
    } catch (const common::ShortRead&) {
    }
    return false;
}

// Only data that passes the structure check reaches the helper. The result is true when the helper
// returns a positive value.
bool CWmfConverter::ConvertWmfToPng_memory(const char* data, int size, const char* pngPath) {
    if (data == nullptr || pngPath == nullptr || size < 1) return false;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    if (!IsPlausibleWmf(bytes, static_cast<std::size_t>(size))) {
        TSRO_LOG_WARNING("Metafile is not a well-formed WMF; skipped");
        return false;
    }
    return common::images::CEmfConverter::ConvertInHelper(bytes, static_cast<std::size_t>(size), ".wmf", pngPath) > 0;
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
    // Empty files are refused, and so are files beyond the int range, because the memory route
    // takes an int size.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    return ConvertWmfToPng_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), pngPath);
}

namespace common {
namespace images {

// Checks a header of at least 88 bytes: type, header size, the signature at offset 40 and the
// total byte count at offset 48. Records are then walked from the end of the header up to that
// total.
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
            // Each record must be at least 8 bytes, a multiple of 4, and within the bounds. The
            // bound is compared by subtraction, so the sum cannot overflow.
            if (recordSize < 8 || recordSize % 4 != 0 || recordSize > records.size() - at) return false;
            if (recordType == 14) return true;  // EMR_EOF
            records.seek(at + recordSize);
        }
    } catch (const common::ShortRead&) {
    }
    return false;
}

// The extension after the last dot of the wide path becomes .png, and the result is narrowed:
// L"a/pic.emf" gives "a/pic.png". Without a dot, ".png" is appended to the narrow path.
std::string CEmfConverter::PngName(const std::string& narrowPath, const std::wstring& widePath) {
    const std::wstring::size_type dot = widePath.rfind(L'.');
    if (dot == std::wstring::npos) return narrowPath + ".png";
    return common::narrowBytes(widePath.substr(0, dot)) + ".png";
}

// Example: "img.wmf" gives "img.emf", and "img" gives "img.emf".
std::string CEmfConverter::EmfName(const std::string& narrowPath) {
    const std::string::size_type dot = narrowPath.rfind('.');
    if (dot == std::string::npos) return narrowPath + ".emf";
    return narrowPath.substr(0, dot + 1) + "emf";
}

namespace {

// The helper takes an input path, an output PNG path and the time budget taken from the conversion
// context.
typedef int (*ConvertWithin)(const char*, const char*, int);

// The converter library is optional: looked up once.
ConvertWithin converter() {
    static bool looked = false;
    static ConvertWithin function = nullptr;
    if (looked) return function;
    // looked is set before the lookup, so a failed lookup is never retried.
    looked = true;
    // The loader's search path is tried first, then the folder of the binary holding this code.
    void* library = dlopen("libemf_converter.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Beside the binary that holds this code (the library, or a test).
        Dl_info self;
        // dladdr on a function defined here names the file that holds this code.
        if (dladdr(reinterpret_cast<void*>(&CEmfConverter::IsPlausibleEmf), &self) != 0 && self.dli_fname != nullptr) {
            std::string path = self.dli_fname;
            const std::string::size_type slash = path.rfind('/');
            // A file name without a slash means the current folder.
            path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libemf_converter.so";
            library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (library == nullptr) {
        TSRO_LOG_WARNING("No EMF converter library (%s); EMF pictures are skipped", dlerror());
        return nullptr;
    }
    // EMF::EMFConverter::convertWithin(const char*, const char*, int)
    function = reinterpret_cast<ConvertWithin>(dlsym(library, "_ZN3EMF12EMFConverter13convertWithinEPKcS2_i"));
    if (function == nullptr) TSRO_LOG_WARNING("The EMF converter library has no convert function");
    return function;
}

}  // namespace

int CEmfConverter::ConvertInHelper(const unsigned char* data, std::size_t size, const char* suffix, const char* pngPath) {
    ConvertWithin convert = converter();
    if (convert == nullptr) return 0;
    common::ConversionContext& context = common::ConversionContext::current();
    const long long budget = context.helperTimeLeft();
    if (budget <= 0) {
        TSRO_LOG_WARNING("The time for drawing metafiles is spent; a metafile picture is skipped");
        return 0;
    }
    // The picture goes to the helper through a private file of the scratch
    // folder (the system's when that cannot take it), never the output folder.
    std::string input;
    // The scratch folder is tried first, then the system's temporary folder; errno reports the
    // second attempt.
    if (FileSystem::writeUniqueFile(context.scratchFolder(), "tessaro-mf-", suffix, data, size, input) != 0 &&
        FileSystem::writeUniqueFile(P_tmpdir, "tessaro-mf-", suffix, data, size, input) != 0) {
        TSRO_LOG_WARNING("A metafile picture could not be handed to the helper: %s", std::strerror(errno));
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    // The budget is capped to the largest int, since the helper takes an int.
    const int result = convert(input.c_str(), pngPath, static_cast<int>(std::min<long long>(budget, 0x7FFFFFFF)));
    // Time is charged whether or not the conversion succeeded.
    context.spendHelperTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    ::unlink(input.c_str());
    return result;
}

int CEmfConverter::convertToPngFromMemory(const char* data, unsigned size, std::string narrowPath,
                                          std::wstring widePath) {
    // Returns the helper's result, or 0 when the data is empty or fails the check.
    if (data == nullptr || size == 0) return 0;
    if (!IsPlausibleEmf(reinterpret_cast<const unsigned char*>(data), size)) {
        TSRO_LOG_WARNING("Metafile is not a well-formed EMF; skipped");
        return 0;
    }
    const std::string png = PngName(narrowPath, widePath);
    return ConvertInHelper(reinterpret_cast<const unsigned char*>(data), size, ".emf", png.c_str());
}

}  // namespace images
}  // namespace common

namespace common {
namespace images {

// A WMF is rendered to the path as given, while an EMF's PNG takes the path with its extension
// replaced by .png. Sizes beyond the int range are refused, because the routes take narrower
// sizes.
bool SavePictureBytes(const unsigned char* data, std::size_t size, const std::wstring& path) {
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
    const std::string narrow = ::common::narrowBytes(path);
    // Drawn by what the bytes are, whatever the part is called.
    const PictureKind kind = SniffPicture(data, size);
    if (kind == PictureKind::eWmf)
        return CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(data), static_cast<int>(size),
                                                     narrow.c_str());
    if (kind == PictureKind::eEmf)
        return CEmfConverter::convertToPngFromMemory(reinterpret_cast<const char*>(data),
                                                     static_cast<unsigned>(size), narrow, path) > 0;
    return FileSystem::writeBufferToFile(data, static_cast<unsigned>(size), narrow.c_str()) == 0;
}

}  // namespace images
}  // namespace common
