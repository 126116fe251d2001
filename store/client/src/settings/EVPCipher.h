// Symmetric cipher for enciphered settings values: AES-128-CBC (or Blowfish-CBC) through
// OpenSSL's EVP interface, with a random key per value and a compact text encoding.
#ifndef RKWS_EVPCIPHER_H
#define RKWS_EVPCIPHER_H

#include "base/RKString.h"

class EVPCipher {
public:
    // The cipher to use. Every caller in the client uses AES_128_CBC.
    enum ALGO { BLOWFISH_CBC = 0, AES_128_CBC = 1 };

    explicit EVPCipher(ALGO algo);
    ~EVPCipher();
    EVPCipher(const EVPCipher&) = delete;
    EVPCipher& operator=(const EVPCipher&) = delete;

    // Two characters per byte, upper four bits first, from the cipher's 16-character alphabet.
    static RKString SimpleEncode(const unsigned char* data, unsigned n);
    // False for an odd length or a character outside the alphabet. With a null out only n is set
    // (length / 2); otherwise the decoded bytes go to out and n is set.
    static bool SimpleDecode(const RKString& text, unsigned char* out, unsigned& n);

    // A fresh random key of the cipher's key length, as encoded text (empty on failure).
    RKString GeneratePswd();
    // Takes the key from keyText (must decode to exactly the key length) and derives the IV.
    bool GenerateKeyIV(const RKString& keyText);
    // Encoded cipher text of plain; empty for empty input or on any failure.
    RKString Encrypt(const RKString& plain, const RKString& keyText);
    // Plain text up to its first zero byte; empty for empty input or on any failure.
    RKString Decrypt(const RKString& cipherText, const RKString& keyText);

private:
    bool Run(bool encrypt, const unsigned char* in, int n, unsigned char* out, int& outLen);

    struct Impl;
    Impl* m_Impl;
};

#endif
