#include "Output/OutputFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"

namespace output {

namespace {

void raiseCeiling(const std::string& path) {
    const common::ConversionContext& context = common::ConversionContext::current();
    char message[160];
    std::snprintf(message, sizeof message, "The output passes its limit of %llu bytes at ",
                  static_cast<unsigned long long>(context.outputLimit()));
    common::raise(eEx_IOS, (message + path).c_str());
}

}  // namespace

void RaiseWriteError(const std::string& path) {
    const int error = errno;
    common::raise(eEx_IOS, ("Can't write " + path + ": " + std::strerror(error != 0 ? error : EIO)).c_str());
}

bool CountOutput(const std::string& path, std::uint64_t bytes) {
    if (common::ConversionContext::current().addOutput(bytes)) return true;
    raiseCeiling(path);
    return false;
}

std::uint32_t OutputRoom(std::uint32_t limit) {
    const common::ConversionContext& context = common::ConversionContext::current();
    const std::uint64_t room = context.outputLimit() - context.outputWritten();
    return room < limit ? static_cast<std::uint32_t>(room) : limit;
}

bool WriteOutputFile(const std::string& path, const void* data, std::size_t size) {
    if (!CountOutput(path, size)) return false;
    errno = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        RaiseWriteError(path);
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0) {
        ok = false;
        if (error == 0) error = errno;
    }
    if (!ok) {
        errno = error;
        RaiseWriteError(path);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool CountOutputFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return true;  // nothing was written
    if (CountOutput(path, static_cast<std::uint64_t>(st.st_size))) return true;
    std::remove(path.c_str());
    return false;
}

}  // namespace output
