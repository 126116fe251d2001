/*
 * Implements EVPCipher on OpenSSL's EVP interface. The constructor fetches the cipher: Blowfish
 * comes from a private library context holding the default and legacy providers, and AES from the
 * process's default context. It then records the key, IV and block lengths in Impl. Keys and
 * cipher text travel as text: SimpleEncode writes each byte as two alphabet characters, and
 * SimpleDecode reverses this through a table built at compile time. Encrypt and Decrypt each call
 * GenerateKeyIV first, which decodes the key text into Impl and derives the IV, and then make one
 * full Run; decrypted output is cut at its first zero byte.
 */
#include "settings/EVPCipher.h"

#include "base/RKUtilities.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Text alphabet of SimpleEncode: the position of a character is the value of the four bits it
// stands for. Upper-case letters and digits only, without the look-alikes 0/O and 1/I.
// Stored settings depend on it: changing it makes every enciphered value unreadable.
constexpr char kAlphabet[] = "A7K2QX9MD4RZ6WT3";
// sizeof counts the terminating zero, so 17 means exactly 16 characters, one for each four-bit
// value.
static_assert(sizeof(kAlphabet) == 17, "the alphabet has 16 characters");

// The IV is derived from the key: every IV byte starts as kIvFill, then the bytes the key also
// covers become key byte AND kIvMask. Stored settings depend on both values as well.
constexpr unsigned char kIvFill = 0x6B;
constexpr unsigned char kIvMask = 0xF3;

// Inverse of kAlphabet: each alphabet character maps to its position and every other byte value
// maps to -1, which SimpleDecode rejects.
constexpr std::array<signed char, 256> MakeDecodeTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 16; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}
constexpr std::array<signed char, 256> kDecode = MakeDecodeTable();

// Blowfish lives in OpenSSL's legacy provider. It is loaded, together with the default
// provider, into a library context of our own, so the rest of the process keeps its providers.
class LegacyLibContext {
public:
    // The instance is built once, on the first call, and destroyed at exit; callers get null
    // unless the context and both providers loaded.
    static OSSL_LIB_CTX* Get()
    {
        static LegacyLibContext instance;
        return instance.m_Ready ? instance.m_Ctx : nullptr;
    }

private:
    // Members initialise in declaration order, which these initialisers rely on; each load is
    // skipped once an earlier step failed.
    LegacyLibContext()
        : m_Ctx(OSSL_LIB_CTX_new()), m_Default(m_Ctx ? OSSL_PROVIDER_load(m_Ctx, "default") : nullptr),
          m_Legacy(m_Ctx ? OSSL_PROVIDER_load(m_Ctx, "legacy") : nullptr), m_Ready(m_Default && m_Legacy)
    {
    }
    // Providers are unloaded before the context that holds them is freed.
    ~LegacyLibContext()
    {
        if (m_Legacy)
            OSSL_PROVIDER_unload(m_Legacy);
        if (m_Default)
            OSSL_PROVIDER_unload(m_Default);
        OSSL_LIB_CTX_free(m_Ctx);
    }

    OSSL_LIB_CTX* m_Ctx;
    OSSL_PROVIDER* m_Default;
    OSSL_PROVIDER* m_Legacy;
    bool m_Ready;
};

struct AlgoEntry {
    const char* name;
    bool legacy;
};
// Indexed by EVPCipher::ALGO.
constexpr AlgoEntry kAlgos[] = {
    {"BF-CBC", true},
    {"AES-128-CBC", false},
};

// algo indexes kAlgos directly, so it must be a listed value, which the constructor checks. A null
// context makes EVP_CIPHER_fetch use the default library context.
EVP_CIPHER* FetchCipher(EVPCipher::ALGO algo)
{
    const AlgoEntry& entry = kAlgos[algo];
    OSSL_LIB_CTX* ctx = nullptr;  // the process's default context
    if (entry.legacy) {
        ctx = LegacyLibContext::Get();
        if (!ctx)
            return nullptr;
    }
    return EVP_CIPHER_fetch(ctx, entry.name, nullptr);
}

// Caps the bytes GeneratePswd draws, so its stack buffer always fits.
constexpr unsigned kMaxKeyLength = 128;

}  // namespace

// The lengths stay 0 when no cipher was fetched, which leaves key and iv empty and makes
// GeneratePswd and GenerateKeyIV fail.
struct EVPCipher::Impl {
    EVP_CIPHER_CTX* ctx = nullptr;
    EVP_CIPHER* cipher = nullptr;
    int key_len = 0;
    int iv_len = 0;
    int block_size = 0;
    std::vector<unsigned char> key;
    std::vector<unsigned char> iv;
};

EVPCipher::EVPCipher(ALGO algo) : m_Impl(new Impl)
{
    m_Impl->ctx = EVP_CIPHER_CTX_new();
    m_Impl->cipher = (algo == BLOWFISH_CBC || algo == AES_128_CBC) ? FetchCipher(algo) : nullptr;
    if (m_Impl->cipher) {
        m_Impl->key_len = EVP_CIPHER_get_key_length(m_Impl->cipher);
        m_Impl->iv_len = EVP_CIPHER_get_iv_length(m_Impl->cipher);
        m_Impl->block_size = EVP_CIPHER_get_block_size(m_Impl->cipher);
    }
    // Sized to the cipher's lengths and zero-filled until GenerateKeyIV sets them.
    m_Impl->key.assign(static_cast<size_t>(m_Impl->key_len), 0);
    m_Impl->iv.assign(static_cast<size_t>(m_Impl->iv_len), 0);
}

EVPCipher::~EVPCipher()
{
    EVP_CIPHER_CTX_free(m_Impl->ctx);
    EVP_CIPHER_free(m_Impl->cipher);
    // Key and IV are wiped before the memory is released.
    OPENSSL_cleanse(m_Impl->key.data(), m_Impl->key.size());
    OPENSSL_cleanse(m_Impl->iv.data(), m_Impl->iv.size());
    delete m_Impl;
}

// Output is 2n characters, upper four bits first: the byte 0x5C becomes kAlphabet[5] followed by
// kAlphabet[12].
RKString EVPCipher::SimpleEncode(const unsigned char* data, unsigned n)
{
    std::vector<char> text(2 * static_cast<size_t>(n));
    for (unsigned i = 0; i < n; ++i) {
        text[2 * i] = kAlphabet[data[i] >> 4];
        text[2 * i + 1] = kAlphabet[data[i] & 0x0F];
    }
    return RKString(text.data(), static_cast<unsigned>(text.size()));
}

// The whole text is checked before anything is written, so out is untouched on failure. Callers
// first pass a null out to learn n and size a buffer.
bool EVPCipher::SimpleDecode(const RKString& text, unsigned char* out, unsigned& n)
{
    const unsigned length = text.length();
    if (length % 2 != 0)
        return false;
    for (unsigned i = 0; i < length; ++i)
        if (kDecode[static_cast<unsigned char>(text[i])] < 0)
            return false;
    n = length / 2;
    if (out) {
        for (unsigned i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>((kDecode[static_cast<unsigned char>(text[2 * i])] << 4) |
                kDecode[static_cast<unsigned char>(text[2 * i + 1])]);
    }
    return true;
}

RKString EVPCipher::GeneratePswd()
{
    // For AES-128, key_len is 16, so 16 bytes are drawn and encode to 32 characters.
    const unsigned n =
        static_cast<unsigned>(m_Impl->key_len) < kMaxKeyLength ? static_cast<unsigned>(m_Impl->key_len) : kMaxKeyLength;
    unsigned char bytes[kMaxKeyLength];
    // Any RandomBytes result other than 1 counts as failure.
    if (n == 0 || RKUtilities::RandomBytes(reinterpret_cast<char*>(bytes), n) != 1)
        return RKString();
    RKString text = SimpleEncode(bytes, n);
    OPENSSL_cleanse(bytes, n);
    return text;
}

bool EVPCipher::GenerateKeyIV(const RKString& keyText)
{
    unsigned n = 0;
    // The key text must decode to exactly key_len bytes: 32 characters for AES-128.
    if (m_Impl->key_len == 0 || !SimpleDecode(keyText, nullptr, n) || n != static_cast<unsigned>(m_Impl->key_len))
        return false;
    SimpleDecode(keyText, m_Impl->key.data(), n);
    std::fill(m_Impl->iv.begin(), m_Impl->iv.end(), kIvFill);
    // IV bytes past the key length keep kIvFill. For AES-128, key and IV are both 16 bytes, so
    // every IV byte comes from the key.
    for (size_t i = 0; i < m_Impl->iv.size() && i < m_Impl->key.size(); ++i)
        m_Impl->iv[i] = m_Impl->key[i] & kIvMask;
    return true;
}

// One whole encryption or decryption (PKCS#7 padding) of n bytes into out, which holds at
// least n plus one block.
bool EVPCipher::Run(bool encrypt, const unsigned char* in, int n, unsigned char* out, int& outLen)
{
    int updateLen = 0;
    int finalLen = 0;
    outLen = 0;
    // Each call reinitialises the context with the current key and IV, so one object can run many
    // times. In decryption, EVP_CipherFinal_ex checks the padding and can fail on damaged text or
    // a wrong key.
    if (!m_Impl->ctx ||
        EVP_CipherInit_ex2(
            m_Impl->ctx, m_Impl->cipher, m_Impl->key.data(), m_Impl->iv.data(), encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CipherUpdate(m_Impl->ctx, out, &updateLen, in, n) != 1 ||
        EVP_CipherFinal_ex(m_Impl->ctx, out + updateLen, &finalLen) != 1)
        return false;
    outLen = updateLen + finalLen;
    return true;
}

RKString EVPCipher::Encrypt(const RKString& plain, const RKString& keyText)
{
    if (plain.empty() || keyText.empty() || !GenerateKeyIV(keyText))
        return RKString();
    // PKCS#7 adds at most one block: 5 plain bytes under AES give 16 cipher bytes, which encode to
    // 32 characters.
    std::vector<unsigned char> out(plain.length() + static_cast<size_t>(m_Impl->block_size));
    int outLen = 0;
    if (!Run(true, reinterpret_cast<const unsigned char*>(plain.c_str()), static_cast<int>(plain.length()), out.data(),
            outLen))
        return RKString();
    return SimpleEncode(out.data(), static_cast<unsigned>(outLen));
}

RKString EVPCipher::Decrypt(const RKString& cipherText, const RKString& keyText)
{
    unsigned n = 0;
    if (cipherText.empty() || keyText.empty() || !GenerateKeyIV(keyText) || !SimpleDecode(cipherText, nullptr, n))
        return RKString();
    std::vector<unsigned char> in(n);
    SimpleDecode(cipherText, in.data(), n);
    // Decrypted output never exceeds the input, and the extra block leaves room for the update and
    // final steps.
    std::vector<unsigned char> out(n + static_cast<size_t>(m_Impl->block_size));
    int outLen = 0;
    RKString plain;
    if (Run(false, in.data(), static_cast<int>(n), out.data(), outLen)) {
        // The plain text ends at the first zero byte, or at outLen when there is none.
        const void* zero = std::memchr(out.data(), 0, static_cast<size_t>(outLen));
        const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - out.data())
                                   : static_cast<size_t>(outLen);
        plain = RKString(reinterpret_cast<const char*>(out.data()), static_cast<unsigned>(length));
    }
    // The plain text has already been copied into plain, so the whole buffer can be wiped.
    OPENSSL_cleanse(out.data(), out.size());
    return plain;
}
