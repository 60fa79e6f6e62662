#include "DynLib.h"

#include <dlfcn.h>

bool DynLib::Load(const std::string& path)
{
    Unload();
    error_.clear();
    // RTLD_LOCAL keeps the library's symbols out of ours and of later libraries.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = ::dlerror();
        error_ = text ? text : "unknown error";
        return false;
    }
    return true;
}

void DynLib::Unload()
{
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynLib::Symbol(const std::string& name) const
{
    return handle_ ? ::dlsym(handle_, name.c_str()) : nullptr;
}
