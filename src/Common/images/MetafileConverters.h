#pragma once

#include <cstddef>
#include <string>

// WMF to PNG through libwmf's gd device, in the helper program of the EMF
// converter. The picture keeps its aspect ratio inside a 768 x 512 box.
class CWmfConverter {
public:
    static const unsigned kMaxWidth = 768;
    static const unsigned kMaxHeight = 512;

    static bool ConvertWmfToPng_memory(const char* data, int size, const char* pngPath);
    static bool ConvertWmfToPng_file(const char* wmfPath, const char* pngPath);

    // Whether the bytes are a well-formed WMF (optional placeable header,
    // header, records inside the data, an end record): libwmf is only ever
    // handed such data.
    static bool IsPlausibleWmf(const unsigned char* data, std::size_t size);
    // The output size for a picture of the given size: the aspect ratio
    // kept inside the box.
    static void FitInBox(double width, double height, unsigned& outWidth, unsigned& outHeight);
};

namespace common {
namespace images {

// EMF to PNG through the EMF converter library, loaded at run time.
class CEmfConverter {
public:
    // The converter's result; 0 when the EMF could not be written or no
    // converter library is there.
    static int convertToPngFromMemory(const char* data, unsigned size, std::string narrowPath, std::wstring widePath);
    // Whether the bytes are a well-formed EMF (header, records inside the
    // data, an end record).
    static bool IsPlausibleEmf(const unsigned char* data, std::size_t size);
    // The two file names the converter is given.
    static std::string PngName(const std::string& narrowPath, const std::wstring& widePath);
    static std::string EmfName(const std::string& narrowPath);
    // Draws a metafile (suffix ".wmf" or ".emf") to pngPath in the helper
    // program, within what is left of the conversion's time for metafiles;
    // the converter's result, 0 when it could not be asked.
    static int ConvertInHelper(const unsigned char* data, std::size_t size, const char* suffix, const char* pngPath);
};

// Writes a picture to path by what its bytes are: metafiles drawn as PNG,
// anything else as stored. False when nothing usable was written.
bool SavePictureBytes(const unsigned char* data, std::size_t size, const std::wstring& path);

}  // namespace images
}  // namespace common
