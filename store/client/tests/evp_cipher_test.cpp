/*
 * Checks EVPCipher, which turns bytes into text over a fixed 16-character alphabet at two
 * characters per byte, high nibble first, and back. It also generates keys as such text and
 * encrypts with AES-128-CBC or Blowfish-CBC, returning alphabet text. The tests compare results
 * with openssl command-line answers and round-trip every padding length. Every failure must yield
 * an empty text, and Blowfish use must leave the process's default provider set unchanged.
 */
#include "settings/EVPCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The stored form of enciphered settings depends on these; devices read what they wrote earlier.
const std::string kAlphabet = "A7K2QX9MD4RZ6WT3";

// Hex digits as the cipher's text encoding.
std::string FromHex(const std::string& hex)
{
    // Each hex digit's value indexes kAlphabet, so known hex answers become the cipher's text
    // form. For example, "00" becomes the alphabet's first character twice.
    std::string text;
    for (char c : hex)
        text += kAlphabet[std::stoi(std::string(1, c), nullptr, 16)];
    return text;
}

// Uses the length, so bytes after an embedded zero are kept in the comparison.
std::string Str(const RKString& s)
{
    return std::string(s.c_str(), s.length());
}

// 32 alphabet characters, which decode to the 16-byte key.
const RKString kKeyText(FromHex("00112233445566778899aabbccddeeff").c_str());

TEST(EVPCipherTest, SimpleEncodeUsesTheAlphabetUpperBitsFirstAndDecodesBack)
{
    std::vector<unsigned char> all(256);
    for (unsigned i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    // 256 bytes give 512 characters. Byte 0x01 becomes the character at index 0 followed by the
    // one at index 1.
    const RKString text = EVPCipher::SimpleEncode(all.data(), 256);
    ASSERT_EQ(512u, text.length());
    EXPECT_EQ(std::string("AAA7AK"), Str(text).substr(0, 6));  // 0x00, 0x01, 0x02
    EXPECT_EQ(std::string("3T33"), Str(text).substr(508));     // 0xFE, 0xFF
    const std::string encoded = Str(text);
    // Encoding every byte value must use all 16 alphabet characters and no others.
    EXPECT_EQ(std::set<char>(kAlphabet.begin(), kAlphabet.end()), std::set<char>(encoded.begin(), encoded.end()));

    unsigned n = 0;
    // With a null buffer, only the decoded size is reported.
    ASSERT_TRUE(EVPCipher::SimpleDecode(text, nullptr, n));
    EXPECT_EQ(256u, n);
    // Prefilled with 0xAA, so the comparison shows that every byte was written.
    std::vector<unsigned char> back(256, 0xAA);
    n = 0;
    ASSERT_TRUE(EVPCipher::SimpleDecode(text, back.data(), n));
    EXPECT_EQ(256u, n);
    EXPECT_EQ(all, back);
}

TEST(EVPCipherTest, SimpleDecodeRejectsOddLengthsAndForeignCharacters)
{
    // Odd lengths, lowercase letters, characters outside the alphabet and trailing space must all
    // fail. The 17-character string fails on its odd length.
    for (const char* bad : {"A", "AAA", "aa", "A0", "OA", "1A", "A ", "A7K2QX9MD4RZ6WT3A"}) {
        unsigned n = 99;
        unsigned char out[16];
        EXPECT_FALSE(EVPCipher::SimpleDecode(RKString(bad), out, n)) << bad;
    }
    unsigned n = 99;
    // Empty text decodes successfully to zero bytes.
    EXPECT_TRUE(EVPCipher::SimpleDecode(RKString(""), nullptr, n));
    EXPECT_EQ(0u, n);
}

TEST(EVPCipherTest, GeneratePswdGivesAFreshKeyOfTheKeyLength)
{
    for (EVPCipher::ALGO algo : {EVPCipher::AES_128_CBC, EVPCipher::BLOWFISH_CBC}) {
        EVPCipher cipher(algo);
        const RKString a = cipher.GeneratePswd();
        const RKString b = cipher.GeneratePswd();
        // 32 characters means 16 key bytes for both algorithms. Two calls must differ, and each
        // result must be accepted as a key.
        EXPECT_EQ(32u, a.length());
        EXPECT_NE(a, b);
        EXPECT_TRUE(cipher.GenerateKeyIV(a));
    }
}

// Known answers from the openssl command line: key 00112233..eeff, IV = key AND 0xF3.
TEST(EVPCipherTest, MatchesOpenSSLCommandLineAndDecryptsBack)
{
    const struct {
        EVPCipher::ALGO algo;
        const char* cipherHex;
    } cases[] = {{EVPCipher::AES_128_CBC, "550d349f485ca9df87c2cbfed2abc336"},
        {EVPCipher::BLOWFISH_CBC, "a77fea2926b71135567f31fe8c6ebe1e"}};
    for (const auto& c : cases) {
        EVPCipher cipher(c.algo);
        const RKString plain("Account:42 <ok>");
        // Encrypted with a fixed key, so the result must equal the known answer exactly.
        const RKString encrypted = cipher.Encrypt(plain, kKeyText);
        EXPECT_EQ(FromHex(c.cipherHex), Str(encrypted)) << c.algo;
        EXPECT_EQ(plain, cipher.Decrypt(encrypted, kKeyText)) << c.algo;
    }
}

TEST(EVPCipherTest, RoundTripsTextsOfEveryPaddingLength)
{
    struct Case {
        EVPCipher::ALGO algo;
        unsigned block;
    };
    for (Case c : {Case{EVPCipher::AES_128_CBC, 16}, Case{EVPCipher::BLOWFISH_CBC, 8}}) {
        EVPCipher cipher(c.algo);
        const RKString key = cipher.GeneratePswd();
        for (unsigned length : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 100u, 1000u}) {
            std::string plain;
            for (unsigned i = 0; i < length; ++i)
                plain += static_cast<char>('!' + (i * 7) % 90);
            const RKString encrypted = cipher.Encrypt(RKString(plain.c_str()), key);
            // CBC padding always adds between 1 and block bytes, and the text doubles the length.
            // For AES, length 16 gives 32 bytes and 64 characters; length 15 gives 16 bytes and 32
            // characters.
            EXPECT_EQ(2 * c.block * (length / c.block + 1), encrypted.length()) << length;
            EXPECT_EQ(plain, Str(cipher.Decrypt(encrypted, key))) << length;
        }
    }
}

TEST(EVPCipherTest, DecryptionEndsAtTheFirstZeroByte)
{
    EVPCipher cipher(EVPCipher::AES_128_CBC);
    // All five bytes are encrypted, but decryption returns only the text before the zero byte.
    const RKString encrypted = cipher.Encrypt(RKString("ab\0cd", 5), kKeyText);
    EXPECT_EQ(std::string("ab"), Str(cipher.Decrypt(encrypted, kKeyText)));
}

TEST(EVPCipherTest, FailuresGiveTheEmptyText)
{
    EVPCipher cipher(EVPCipher::AES_128_CBC);
    const RKString encrypted = cipher.Encrypt(RKString("secret"), kKeyText);
    ASSERT_FALSE(encrypted.empty());

    // An empty plain text, key or cipher text gives an empty result rather than an error code.
    EXPECT_TRUE(cipher.Encrypt(RKString(""), kKeyText).empty());
    EXPECT_TRUE(cipher.Encrypt(RKString("secret"), RKString("")).empty());
    EXPECT_TRUE(cipher.Decrypt(RKString(""), kKeyText).empty());
    EXPECT_TRUE(cipher.Decrypt(encrypted, RKString("")).empty());
    // Key texts that do not decode to exactly 16 bytes.
    for (const char* badKey : {"AA", "AA77KK22QQXX99MMDD44RRZZ66WWTT3", "AA77KK22QQXX99MMDD44RRZZ66WWTT3a",
             "AA77KK22QQXX99MMDD44RRZZ66WWTT33AA"}) {
        // These keys decode to 1 byte, fail on odd length, contain a lowercase letter, or decode
        // to 17 bytes.
        EXPECT_FALSE(cipher.GenerateKeyIV(RKString(badKey))) << badKey;
        EXPECT_TRUE(cipher.Encrypt(RKString("secret"), RKString(badKey)).empty()) << badKey;
        EXPECT_TRUE(cipher.Decrypt(encrypted, RKString(badKey)).empty()) << badKey;
    }
    // Cipher text that is not in the alphabet, not whole blocks, or has bad padding.
    EXPECT_TRUE(cipher.Decrypt(RKString("aa"), kKeyText).empty());
    // "AA" decodes to one byte, which is not a whole cipher block.
    EXPECT_TRUE(cipher.Decrypt(RKString("AA"), kKeyText).empty());
    const RKString otherKey(FromHex("ffeeddccbbaa99887766554433221100").c_str());
    // With a different key, decryption of this fixed text fails its padding check and yields empty
    // text.
    EXPECT_TRUE(cipher.Decrypt(encrypted, otherKey).empty());
}

TEST(EVPCipherTest, BlowfishLeavesTheProcessDefaultProvidersAlone)
{
    // Whether BF-CBC can be fetched from the default library context is recorded before and after
    // an EVPCipher uses Blowfish, and must not change.
    EVP_CIPHER* before = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    {
        EVPCipher cipher(EVPCipher::BLOWFISH_CBC);
        ASSERT_FALSE(cipher.Encrypt(RKString("x"), kKeyText).empty());
    }
    EVP_CIPHER* after = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
    EXPECT_EQ(before == nullptr, after == nullptr);
    // Either fetch may have returned null, and EVP_CIPHER_free accepts null.
    EVP_CIPHER_free(before);
    EVP_CIPHER_free(after);
}

}  // namespace
