#pragma once

// The EMF converter library's one call: renders the EMF file at emfPath to a
// PNG file at pngPath. Answers 1 on success and 0 on failure.
namespace EMF {

class __attribute__((visibility("default"))) EMFConverter {
public:
    static int convert(const char* emfPath, const char* pngPath);
    // The same within timeoutMs milliseconds (at most the usual time); the
    // input may also be a WMF.
    static int convertWithin(const char* emfPath, const char* pngPath, int timeoutMs);
};

}  // namespace EMF
