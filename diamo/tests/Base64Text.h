// Base64 (standard alphabet, '=' padding) of a byte string, for making stream descriptors.
#ifndef DIAMO_BASE64_TEXT_H
#define DIAMO_BASE64_TEXT_H

#include <cstdint>
#include <string>

// Three bytes at a time form a 24-bit word that gives four 6-bit indexes. A short last group is
// zero-filled and gets one '=' per missing byte: "M" gives 0x4D0000, then "TQ==".
inline std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Going through uint8_t keeps bytes above 0x7F from sign-extending into the high bits.
        uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        n |= i + 1 < bytes.size() ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 : 0;
        n |= i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

#endif  // DIAMO_BASE64_TEXT_H
