/*
 * Checks that the string, stream and file forms of the MD5 function agree on the same known
 * inputs, and what they give for binary data and unreadable paths.
 */
#include "Md5.h"

#include "../fixtures/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Md5, Md5MatchesTheReferenceVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // The last two inputs need a second 64-byte block: 62 bytes leave no room for the padding and
    // length, and 80 bytes are longer than a block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    const std::string dir = testfiles::FreshDir();
    for (const auto& c : cases) {
        EXPECT_EQ(Md5OfString(c.input), c.digest) << c.input;
        std::istringstream stream("skip" + c.input);
        stream.seekg(4);
        EXPECT_EQ(Md5OfStream(stream), c.digest) << "from the stream's position: " << c.input;
        testfiles::WriteFile(dir + "/f", c.input);
        EXPECT_EQ(Md5OfFile(dir + "/f"), c.digest);
    }
    // Many blocks, and bytes that are not text.
    const std::string big(10000, '\0');
    EXPECT_EQ(Md5OfString(big).size(), 32u);
    EXPECT_NE(Md5OfString(big), Md5OfString(big.substr(1)));
    // A failure gives an empty string, which differs from the 32-digit digest of an empty file.
    EXPECT_EQ(Md5OfFile(dir + "/missing"), "");
    EXPECT_EQ(Md5OfFile(dir), "");
}
