// The live-game stream descriptors: the text the movie passes with a start request, base64 of
// "main_url|fingerprint|query" whose fingerprint part is itself base64.
//
// Property: the decoder accepts exactly the descriptors that a plain reading of the format
// accepts (fewer than 1,024 characters of standard base64, a decoded text up to its first NUL
// byte holding two '|', a fingerprint part before the first '&' that follows them, decoding to at
// least 16 bytes), and then hands out the same URL, the first 16 fingerprint bytes with a NUL and
// the same query; a refused descriptor leaves all three outputs null. Leaks are caught by the
// leak checker.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "DIAMOPb_Ctrl.h"
#include "FuzzSupport.h"
#include "RuntimeStandin.h"

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_accepted("descriptors the decoder accepted");
fuzzsupport::Reach g_refused("descriptors the decoder refused");

struct Stream {
    std::string url, fingerPrint, query;
};

// Standard base64 with '=' padding only at the end; the unused bits of the last character are
// not looked at.
std::optional<std::string> FromBase64(const std::string& text)
{
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::string bytes;
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        size_t value = kAlphabet.find(text[i]);
        if (value == std::string::npos)
            return std::nullopt;
        bits = bits << 6 | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>(bits >> held & 0xFF);
        }
    }
    return bytes;
}

// What the descriptor holds, read straight from its format.
std::optional<Stream> Expected(const std::string& descriptor)
{
    if (descriptor.size() >= 1024)
        return std::nullopt;
    std::optional<std::string> decoded = FromBase64(descriptor);
    if (!decoded)
        return std::nullopt;
    std::string text = decoded->substr(0, decoded->find('\0'));
    size_t bar = text.find('|');
    if (bar == std::string::npos)
        return std::nullopt;
    std::string rest = text.substr(bar + 1);
    size_t secondBar = rest.find('|');
    if (secondBar == std::string::npos)
        return std::nullopt;
    rest[secondBar] = '&';
    size_t amp = rest.find('&');
    std::optional<std::string> fingerPrint = FromBase64(rest.substr(0, amp));
    if (!fingerPrint || fingerPrint->size() < 16)
        return std::nullopt;
    return Stream{text.substr(0, bar), fingerPrint->substr(0, 16), rest.substr(amp + 1)};
}

}  // namespace

// The runtime's strings use its allocator.
void fuzzsupport::Forget()
{
    rtstandin::Runtime::Get().Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string descriptor(fuzzsupport::Text(data, size));
    const std::string text = descriptor.substr(0, descriptor.find('\0'));  // what the runtime's string holds
    char* url = nullptr;
    char* query = nullptr;
    char* fingerPrint = nullptr;
    static DIAMOPb_Ctrl ctrl;
    bool accepted = ctrl.DIAMO_Decode_URL(AEString(text.c_str()), url, query, fingerPrint);

    std::optional<Stream> expected = Expected(text);
    Require(accepted == expected.has_value(),
        accepted ? "a descriptor outside the format accepted" : "a descriptor of the format refused");
    if (accepted) {
        Require(url != nullptr && query != nullptr && fingerPrint != nullptr, "all three parts handed out");
        Require(url == expected->url, "the URL as the descriptor holds it");
        Require(query == expected->query, "the query as the descriptor holds it");
        Require(std::memcmp(fingerPrint, expected->fingerPrint.data(), 16) == 0 && fingerPrint[16] == '\0',
            "the first 16 fingerprint bytes and a NUL");
    } else {
        Require(url == nullptr && query == nullptr && fingerPrint == nullptr, "nothing handed out on refusal");
    }
    (accepted ? g_accepted : g_refused).Hit();
    std::free(url);
    std::free(query);
    std::free(fingerPrint);
    fuzzsupport::Forget();
    return 0;
}
