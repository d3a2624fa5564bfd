/*
 * Wraps dlopen and dlsym, keeping a failure's text for Open to report.
 */
#include "engine/RuntimeLibrary.h"

#include <dlfcn.h>

namespace engine {

bool RuntimeLibrary::OpenFile() {
    _handle = dlopen(_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (_handle) return true;
    const char* error = dlerror();
    _why = "could not load " + _soname + ": " + (error ? error : "not found");
    return false;
}

void* RuntimeLibrary::Symbol(const char* name) {
    if (!_handle) return nullptr;
    void* fn = dlsym(_handle, name);
    // The first missing name is kept; later failed lookups don't overwrite it.
    if (!fn && _why.empty()) _why = _soname + " has no " + name;
    return fn;
}

}  // namespace engine
