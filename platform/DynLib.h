#pragma once
// A shared library loaded by path, its symbols looked up by name. Unloaded on destruction.
#include <string>

class DynLib {
public:
    DynLib() = default;
    ~DynLib() { Unload(); }
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // False when it cannot be loaded; Error() then says why.
    bool Load(const std::string& path);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    // nullptr when the library lacks the symbol or is not loaded.
    void* Symbol(const std::string& name) const;
    // Points fn at the symbol, typed as fn is; false when it is missing.
    template <class F>
    bool Bind(F*& fn, const std::string& name) const
    {
        fn = reinterpret_cast<F*>(Symbol(name));
        return fn != nullptr;
    }
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};
