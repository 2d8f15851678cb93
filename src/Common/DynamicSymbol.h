#pragma once

#include <dlfcn.h>

namespace common {

// Looks a function up in a library loaded with dlopen; false (and out null)
// when the library or the symbol is missing.
template <typename F>
bool BindSymbol(void* library, const char* name, F& out) {
    out = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return out != nullptr;
}

}  // namespace common
