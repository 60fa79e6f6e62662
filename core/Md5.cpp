#include "Md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {
constexpr size_t kBlock = 4096;
}  // namespace

std::string Md5OfStream(std::istream& stream)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return {};
    char block[kBlock];
    while (stream) {
        stream.read(block, sizeof block);
        const std::streamsize got = stream.gcount();
        if (got <= 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(got)) != 1)
            return {};
    }
    if (stream.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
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
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return Md5OfStream(file);
}
