// Stream descriptors: base64 of "main_url|fingerprint|query", whose fingerprint part is itself
// the base64 of at least 16 bytes.
#include <cstdlib>
#include <cstring>

#include "DIAMOLog.h"
#include "DIAMOPb_Ctrl.h"

namespace {

constexpr size_t kDescriptorBuffer = 1024;  // a descriptor holds at most 1,023 characters
// A fingerprint that decodes to fewer bytes is refused, and any bytes past 16 are dropped.
constexpr size_t kFingerPrintBytes = 16;

// Base64 text that the decoder reads whole: alphabet characters, then at most two '='.
bool IsBase64(const char* text, size_t length)
{
    // Only the last two characters may count as '=' padding; any '=' earlier fails below, because
    // its index is 255. Empty text passes and decodes to zero bytes.
    size_t padding = 0;
    while (padding < length && padding < 2 && text[length - 1 - padding] == '=')
        ++padding;
    for (size_t i = 0; i < length - padding; ++i) {
        if (_cpsm_conv_base64code2idx(text[i]) == 255)
            return false;
    }
    // The length must be a multiple of 4, so "QQ==" passes and "QQ=" fails.
    return length % 4 == 0;
}

// Decodes length characters of base64 text into a new zero-filled buffer with room for a NUL
// after the decoded bytes (null when the text is not valid base64).
uint8_t* Decode(const char* text, size_t length, uint32_t& decodedLength)
{
    if (!IsBase64(text, length))
        return nullptr;
    // Every '=' counts, and IsBase64 has already limited them to the last two. For example, 24
    // characters ending in "==" give 18 − 2 = 16 bytes, exactly the size _cpsm_base64dec demands.
    decodedLength = _cpsm_calc_base64declen(text, static_cast<uint32_t>(length));
    // The extra zeroed byte makes the decoded bytes a NUL-terminated string.
    auto* out = static_cast<uint8_t*>(std::calloc(decodedLength + 1, 1));
    if (out != nullptr && _cpsm_base64dec(text, static_cast<uint32_t>(length), out, decodedLength) == 1)
        return out;
    std::free(out);
    return nullptr;
}

// Returns a NUL-terminated heap copy of length bytes, or null if malloc fails.
char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Each pointer is freed and set to null, so the caller keeps no freed pointers.
void FreeAll(char*& a, char*& b, char*& c)
{
    for (char** p : {&a, &b, &c}) {
        std::free(*p);
        *p = nullptr;
    }
}

}  // namespace

// Maps a base64 alphabet character to its 6-bit value; any other character, '=' included, gives
// 255.
uint8_t _cpsm_conv_base64code2idx(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 255;
}

uint32_t _cpsm_calc_base64declen(const char* text, uint32_t length)
{
    if (text == nullptr)
        return 0;
    // Rounds up to whole groups of four: 5 characters count as 8, giving 6 bytes.
    uint64_t decoded = (static_cast<uint64_t>(length) + 3) / 4 * 3;
    uint64_t padding = 0;
    for (uint32_t i = 0; i < length; ++i)
        padding += text[i] == '=' ? 1 : 0;
    // The result is clamped at zero when there are more '=' than decoded bytes.
    return decoded > padding ? static_cast<uint32_t>(decoded - padding) : 0;
}

int _cpsm_base64dec(const char* text, uint32_t length, uint8_t* out, uint32_t outLength)
{
    if (text == nullptr || out == nullptr || length % 4 != 0)
        return 0;
    uint32_t padding = 0;
    if (length >= 2 && text[length - 1] == '=' && text[length - 2] == '=')
        padding = 2;
    else if (length >= 1 && text[length - 1] == '=')
        padding = 1;
    // The output size must match exactly; for example, 8 characters with one '=' need 5 bytes.
    if (outLength != length / 4 * 3 - padding)
        return 0;
    uint32_t written = 0;
    for (uint32_t i = 0; i < length; i += 4) {
        uint8_t a = _cpsm_conv_base64code2idx(text[i]);
        uint8_t b = _cpsm_conv_base64code2idx(text[i + 1]);
        uint8_t c = _cpsm_conv_base64code2idx(text[i + 2]);
        uint8_t d = _cpsm_conv_base64code2idx(text[i + 3]);
        // A '=' in the fourth place ends decoding after 2 bytes, or after 1 byte if the third
        // place is '=' too. The bytes built from a '=' are never copied.
        bool last = text[i + 3] == '=';
        uint32_t bytes = last ? (text[i + 2] == '=' ? 1 : 2) : 3;
        const uint8_t group[3] = {static_cast<uint8_t>(a << 2 | b >> 4), static_cast<uint8_t>(b << 4 | c >> 2),
            static_cast<uint8_t>(c << 6 | d)};
        if (written + bytes > outLength)
            break;
        std::memcpy(out + written, group, bytes);
        written += bytes;
        if (last)
            break;
    }
    return 1;
}

bool DIAMOPb_Ctrl::DIAMO_Decode_URL(AEString descriptor, char*& main_url, char*& http_query, char*& finger_print)
{
    main_url = http_query = finger_print = nullptr;
    size_t length = std::strlen(descriptor.CString());
    // Refusing 1,024 or more characters before decoding keeps the decoded bytes within work.
    if (length >= kDescriptorBuffer) {
        DIAMOEDK_log("%s descriptor of %zu characters refused\n", __func__, length);
        return false;
    }
    uint32_t decodedLength = 0;
    uint8_t* decoded = Decode(descriptor.CString(), length, decodedLength);
    if (decoded == nullptr) {
        DIAMOEDK_log("%s descriptor is not base64\n", __func__);
        return false;
    }
    // Because work is zero-filled, the copied bytes end in a NUL for strchr and CopyText.
    char work[kDescriptorBuffer] = {};
    std::memcpy(work, decoded, decodedLength);  // fits: 3/4 of fewer than 1,024 characters
    std::free(decoded);

    // For example, a decoded "u|fp|q" gives main_url "u" and rest "fp|q", which becomes "fp&q"
    // below.
    char* bar = std::strchr(work, '|');
    char* rest = bar != nullptr ? bar + 1 : nullptr;
    char* secondBar = rest != nullptr ? std::strchr(rest, '|') : nullptr;
    if (secondBar == nullptr) {
        DIAMOEDK_log("%s descriptor lacks a part\n", __func__);
        return false;
    }
    *secondBar = '&';
    main_url = CopyText(work, static_cast<size_t>(bar - work));
    if (main_url == nullptr || !DIAMO_Decode_FingerPrint(rest, finger_print, http_query)) {
        // On any failure all three outputs are freed and set to null.
        FreeAll(main_url, http_query, finger_print);
        return false;
    }
    return true;
}

bool DIAMOPb_Ctrl::DIAMO_Decode_FingerPrint(char*& rest, char*& finger_print, char*& http_query)
{
    finger_print = http_query = nullptr;
    // The fingerprint ends at the first '&', and the query is everything after it, possibly empty.
    const char* amp = std::strchr(rest, '&');
    if (amp == nullptr)
        return false;
    uint32_t decodedLength = 0;
    uint8_t* decoded = Decode(rest, static_cast<size_t>(amp - rest), decodedLength);
    if (decoded == nullptr || decodedLength < kFingerPrintBytes) {
        DIAMOEDK_log("%s fingerprint refused\n", __func__);
        std::free(decoded);
        return false;
    }
    // The copy holds exactly the first 16 decoded bytes plus a NUL.
    finger_print = CopyText(reinterpret_cast<const char*>(decoded), kFingerPrintBytes);
    std::free(decoded);
    http_query = CopyText(amp + 1, std::strlen(amp + 1));
    // If either allocation fails, both are freed and the call reports failure.
    if (finger_print == nullptr || http_query == nullptr) {
        std::free(finger_print);
        std::free(http_query);
        finger_print = http_query = nullptr;
        return false;
    }
    return true;
}
