#include "Md5.h"

#include <openssl/evp.h>

#include <ext/stdio_filebuf.h>
#include <fstream>
#include <memory>
#include <sstream>

#include "DynLib.h"
#include "Folders.h"

namespace {
constexpr size_t kBlock = 4096;

// The crypto library is loaded on the first digest, not with the program: mapping and relocating
// it was a noticeable part of the start, and digests are taken only by the updaters.
struct CryptoApi {
    EVP_MD_CTX* (*ctx_new)();
    void (*ctx_free)(EVP_MD_CTX*);
    const EVP_MD* (*md5)();
    int (*init)(EVP_MD_CTX*, const EVP_MD*, ENGINE*);
    int (*update)(EVP_MD_CTX*, const void*, size_t);
    int (*final)(EVP_MD_CTX*, unsigned char*, unsigned int*);
};

// nullptr when the library or one of its functions is missing. Loaded once and kept.
const CryptoApi* Crypto()
{
    static const CryptoApi* api = []() -> const CryptoApi* {
        static DynLib* lib = new DynLib;  // never unloaded: its state outlives every digest
        if (!lib->Load("libcrypto.so.3"))
            return nullptr;
        static CryptoApi a;
        bool whole = true;
        auto get = [&](auto& fn, const char* name) { whole = lib->Bind(fn, name) && whole; };
        get(a.ctx_new, "EVP_MD_CTX_new");
        get(a.ctx_free, "EVP_MD_CTX_free");
        get(a.md5, "EVP_md5");
        get(a.init, "EVP_DigestInit_ex");
        get(a.update, "EVP_DigestUpdate");
        get(a.final, "EVP_DigestFinal_ex");
        return whole ? &a : nullptr;
    }();
    return api;
}
}  // namespace

std::string Md5OfStream(std::istream& stream)
{
    const CryptoApi* api = Crypto();
    if (!api)
        return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(api->ctx_new(), api->ctx_free);
    if (!ctx || api->init(ctx.get(), api->md5(), nullptr) != 1)
        return {};
    char block[kBlock];
    while (stream) {
        stream.read(block, sizeof block);
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        if (api->update(ctx.get(), block, static_cast<size_t>(got)) != 1)
            return {};
    }
    if (stream.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (api->final(ctx.get(), digest, &length) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string Md5OfString(std::string_view bytes)
{
    std::istringstream stream{std::string(bytes)};
    return Md5OfStream(stream);
}

std::string Md5OfFile(const std::string& path)
{
    // Only a regular file: a FIFO given a package's name would keep the reader waiting for good.
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return {};
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in | std::ios::binary);
    std::istream file(&buffer);
    return Md5OfStream(file);
}
