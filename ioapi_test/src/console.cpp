// Menu, tests and key callback of the console. Everything goes to standard output; standard output
// is flushed before each read, so that a pipe or terminal shows the prompt being answered.
#include "console.h"

#include <cstdarg>
#include <cstdio>

#include "settings.h"

namespace {

// What Run answers to make main stop.
const int kStop = -1;

// A host call's failure, in place of what it would have filled: "<call> failed : <result>".
__attribute__((format(printf, 2, 3))) void Failed(int result, const char* call, ...)
{
    va_list args;
    va_start(args, call);
    std::vprintf(call, args);
    va_end(args);
    std::printf(" failed : %d\n", result);
}

// ---- Storage ----

struct Storage {
    uint32_t bit;
    const char* name;
};

// In the order the console lists them.
const Storage kStorages[] = {
    {HOA_STORAGE_INTERNAL_FLASH, "Internal Flash"},
    {HOA_STORAGE_INTERNAL_HDD, "Internal HDD"},
    {HOA_STORAGE_USB1, "External USB1"},
    {HOA_STORAGE_USB2, "External USB2"},
    {HOA_STORAGE_USB3, "External USB3"},
    {HOA_STORAGE_USB4, "External USB4"},
};

int ReadStorageMask(uint32_t& mask)
{
    mask = 0;
    int result = HOA_IO_GetAvailableStorage(&mask);
    if (result != 0)
        Failed(result, "HOA_IO_GetAvailableStorage");
    return result;
}

// ---- Network ----

void PrintAddress(const char* label, uint32_t word)
{
    std::printf("%s : %d.%d.%d.%d\n", label, static_cast<int>(word & 0xFF), static_cast<int>(word >> 8 & 0xFF),
        static_cast<int>(word >> 16 & 0xFF), static_cast<int>(word >> 24 & 0xFF));
}

// Reads a network record into a zeroed record; reports a failure.
int ReadNetwork(uint32_t type, HOA_NETWORK_SETTINGS_T& record)
{
    record = HOA_NETWORK_SETTINGS_T{};
    int result = HOA_IO_GetNetworkSettings(type, &record);
    if (result != 0)
        Failed(result, "HOA_IO_GetNetworkSettings(%u)", type);
    return result;
}

// Sets the wired record as step ("set ip", "reset ip"); reports a failure.
int WriteWired(const HOA_NETWORK_SETTINGS_T& record, const char* step)
{
    int result = HOA_IO_SetNetworkSettings(HOA_NETWORK_WIRED, &record);
    if (result != 0)
        Failed(result, "%s", step);
    return result;
}

// Reads the wired record back and prints its address under label.
int ReadBackWired(const char* label)
{
    HOA_NETWORK_SETTINGS_T record;
    int result = ReadNetwork(HOA_NETWORK_WIRED, record);
    if (result == 0)
        PrintAddress(label, record.ipAddress);
    return result;
}

const char* StatusText(int status)
{
    static const struct {
        int status;
        const char* text;
    } kTexts[] = {
        {HOA_NETWORK_CONNECTED, "Network Connected"},
        {HOA_NETWORK_DISCONNECTED, "Network Disconnected"},
        {HOA_NETWORK_LINK_CONNECTED, "Link Connected"},
    };
    for (const auto& t : kTexts)
        if (t.status == status)
            return t.text;
    return "Link Disconnected";
}

// ---- Answers typed on standard input ----

// The next character typed; a line end written CR LF reads as one '\n' (a CR alone is a
// character).
int GetChar()
{
    int c = std::getchar();
    if (c == '\r') {
        int next = std::getchar();
        if (next == '\n')
            return next;
        if (next != EOF)
            std::ungetc(next, stdin);
    }
    return c;
}

// Reads and drops the rest of the menu's line: a file test's answers are the lines after it.
void SkipRestOfLine()
{
    int c;
    while ((c = GetChar()) != EOF && c != '\n') {}
}

enum class Answer { Read, Dropped, End };

const size_t kAnswerMax = 255;  // characters of one answer line

// Prompts and reads one answer line, cut at its line end (LF or CR LF); a line that is only a line
// end is read again. A line that cannot be a file name is read to its end and dropped whole: one
// longer than 255 characters, or one holding a NUL byte (as a C string it would end there and name
// another file). A last line that the input ends before its line end counts as not typed: it may
// have been cut short of the name meant.
Answer Ask(const char* prompt, char (&answer)[kAnswerMax + 1])
{
    std::printf("%s", prompt);
    std::fflush(stdout);
    for (;;) {
        size_t length = 0;
        bool tooLong = false;
        bool nul = false;
        int c;
        while ((c = GetChar()) != EOF && c != '\n') {
            nul = nul || c == '\0';
            if (length < kAnswerMax)
                answer[length++] = static_cast<char>(c);
            else
                tooLong = true;
        }
        answer[length] = '\0';
        if (c == EOF)
            return Answer::End;
        if (tooLong) {
            std::printf("\ninput too long (at most %zu characters)\n", kAnswerMax);
            return Answer::Dropped;
        }
        if (nul) {
            std::printf("\ninput holds a NUL character\n");
            return Answer::Dropped;
        }
        if (length > 0)
            return Answer::Read;
    }
}

// The answers of one file test, asked in turn. Once an answer is dropped the test makes no call,
// yet its remaining answers are still asked for and read (and dropped), so that the dialogue ends
// where it would have ended: its lines never reach the menu as command letters, and a session
// piped in goes on with the command after them. The end of the input ends the dialogue at once.
template <size_t N> Answer AskAll(const char* const (&prompts)[N], char (&answers)[N][kAnswerMax + 1])
{
    Answer all = Answer::Read;
    for (size_t i = 0; i < N; ++i) {
        Answer answer = Ask(prompts[i], answers[i]);
        if (answer == Answer::End)
            return answer;
        if (answer == Answer::Dropped)
            all = answer;
    }
    return all;
}

// What a file test answers when its answers do not all come: the end of the input stops the
// program; a dropped line ends the test without a host call.
int Unanswered(Answer answer)
{
    return answer == Answer::End ? kStop : 0;
}

const char kSourcePrompt[] = "input source file : ";

int TwoFileTest(int (*call)(const char* source, const char* destination))
{
    static const char* const kPrompts[] = {kSourcePrompt, "input destination file : "};
    char files[2][kAnswerMax + 1];
    Answer answer = AskAll(kPrompts, files);
    return answer == Answer::Read ? call(files[0], files[1]) : Unanswered(answer);
}

// ---- Menu ----

int GetWiredNetworkSettings()
{
    return TEST_IO_GetNetworkSettings(HOA_NETWORK_WIRED);
}

int GetWirelessNetworkSettings()
{
    return TEST_IO_GetNetworkSettings(HOA_NETWORK_WIRELESS);
}

enum Reads : bool { kLetterOnly = false, kAnswerLines = true };

struct Entry {
    char letter;
    const char* line;    // in the menu
    const char* banner;  // when chosen
    int (*test)();       // null: the exit letter
    Reads reads;         // answer lines: they begin on the line after the letter's
};

const Entry kMenu[] = {
    {'a', "   a: get available storage", "## A key => get available storage !!", TEST_IO_GetAvailableStorage,
        kLetterOnly},
    {'c', "   c: copy file", "## C key => copy file !!", TEST_IO_CopyFile, kAnswerLines},
    {'d', "   d: delete file", "## D key => delete file !!", TEST_IO_DeleteFile, kAnswerLines},
    {'f', "   f: move file", "## F key => move file !!", TEST_IO_MoveFile, kAnswerLines},
    {'s', "   s: get storage path", "## S key => get storage path !!", TEST_IO_GetStoragePath, kLetterOnly},
    {'m', "   m: get wired network setting", "## M key => get wired network setting !!", GetWiredNetworkSettings,
        kLetterOnly},
    {'n', "   n: set network setting", "## N key => set network setting !!", TEST_IO_SetNetworkSettings, kLetterOnly},
    {'i', "   i: get wireless network setting", "## I key => get wireless network setting !!",
        GetWirelessNetworkSettings, kLetterOnly},
    {'t', "   t: get network status", "## T key => get network status !!", TEST_IO_GetNetworkStatus, kLetterOnly},
    {'e', "   e: exit program", "## E key => EXIT program !!", nullptr, kLetterOnly},
};

}  // namespace

extern "C" {

int Run(void)
{
    std::printf("\n!! Press a control key !!\n");
    for (const Entry& entry : kMenu)
        std::printf("%s\n", entry.line);
    std::printf("\n   Input key:");
    std::fflush(stdout);
    int c = GetChar();
    if (c == '\n')
        c = GetChar();
    std::printf("\n");
    if (c == EOF)
        return kStop;
    for (const Entry& entry : kMenu) {
        if (entry.letter == c) {
            std::printf("%s\n", entry.banner);
            if (entry.reads == kAnswerLines)
                SkipRestOfLine();
            return entry.test != nullptr ? entry.test() : kStop;
        }
    }
    std::printf("## %c key => ??\n", c);
    return 0;
}

int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition)
{
    std::printf("KEY : 0x%x %s\n", key, condition == ADDON_KEY_PRESS ? "PRESSED" : "else");
    std::fflush(stdout);
    return 0;
}

int TEST_IO_GetAvailableStorage(void)
{
    uint32_t mask;
    int result = ReadStorageMask(mask);
    if (result != 0)
        return result;
    std::printf("\n");
    for (const Storage& storage : kStorages)
        std::printf("%s: %c \n", storage.name, (mask & storage.bit) != 0 ? 'O' : 'X');
    return result;
}

int TEST_IO_GetStoragePath(void)
{
    std::printf("Storage path\n");
    uint32_t mask;
    int result = ReadStorageMask(mask);
    if (result != 0)
        return result;
    for (const Storage& storage : kStorages) {
        if ((mask & storage.bit) == 0)
            continue;
        char path[HOA_STORAGE_PATH_MAX] = {};
        uint16_t length = HOA_STORAGE_PATH_MAX;
        int found = HOA_IO_GetStoragePath(storage.bit, &length, path);
        result |= found;
        if (found == 0)
            std::printf("%s : %s \n", storage.name, path);
        else
            Failed(found, "HOA_IO_GetStoragePath(0x%x)", storage.bit);
    }
    return result;
}

int TEST_IO_GetNetworkSettings(uint32_t type)
{
    HOA_NETWORK_SETTINGS_T record;
    int result = ReadNetwork(type, record);
    if (result != 0)
        return result;
    static const struct {
        const char* label;
        uint32_t HOA_NETWORK_SETTINGS_T::*word;
    } kAddresses[] = {
        {"ip", &HOA_NETWORK_SETTINGS_T::ipAddress},
        {"netmask", &HOA_NETWORK_SETTINGS_T::netmask},
        {"gateway", &HOA_NETWORK_SETTINGS_T::gateway},
        {"DNS1", &HOA_NETWORK_SETTINGS_T::dns1},
        {"DNS2", &HOA_NETWORK_SETTINGS_T::dns2},
        {"dhcp", &HOA_NETWORK_SETTINGS_T::dhcpServer},
    };
    std::printf("DHCP : %s\n", record.dhcpOn == 1 ? "ON" : "OFF");
    const uint8_t* mac = record.mac;
    std::printf("MAC  : %02X:%02X:%02X:%02X:%02X:%02X\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    for (const auto& address : kAddresses)
        PrintAddress(address.label, record.*address.word);
    return result;
}

// The wired address goes to the test address and back. Nothing is written unless the first read
// succeeded, and the way back writes the record as first read, whatever the reads in between
// answered.
int TEST_IO_SetNetworkSettings(void)
{
    HOA_NETWORK_SETTINGS_T first;
    int result = ReadNetwork(HOA_NETWORK_WIRED, first);
    if (result != 0)
        return result;
    PrintAddress("current ip", first.ipAddress);
    HOA_NETWORK_SETTINGS_T changed = first;
    changed.ipAddress = ioapi::TheSettings().testAddress.word;
    result |= WriteWired(changed, "set ip");
    result |= ReadBackWired("set ip");
    result |= WriteWired(first, "reset ip");
    result |= ReadBackWired("reset ip");
    return result;
}

int TEST_IO_GetNetworkStatus(void)
{
    int type = 0, status = 0;
    int result = HOA_IO_GetNetworkStatus(nullptr, &type, &status);
    std::printf("%x/%x %s %s", static_cast<unsigned>(result), static_cast<unsigned>(status),
        type == HOA_NETWORK_TYPE_ETHERNET ? "Ethernet" : "Wifi", StatusText(status));
    if (type == HOA_NETWORK_TYPE_WIRELESS) {
        signed char strength = 0;
        result |= HOA_IO_GetWirelessNetworkStatus(&strength);
        std::printf("\nsignal strength : %d", strength);
    }
    const char* lineStart = "\n";  // ends the lines above
    for (const ioapi::Address& host : ioapi::TheSettings().probeHosts) {
        int probedType = 0;
        status = 0;
        result |= HOA_IO_GetNetworkStatus(host.text.c_str(), &probedType, &status);
        std::printf("%s%x/%x %s : %s\n", lineStart, static_cast<unsigned>(result), static_cast<unsigned>(status),
            host.text.c_str(), StatusText(status));
        lineStart = "";
    }
    return result;
}

int TEST_IO_CopyFile(void)
{
    return TwoFileTest(HOA_IO_CopyFile);
}

int TEST_IO_MoveFile(void)
{
    return TwoFileTest(HOA_IO_MoveFile);
}

int TEST_IO_DeleteFile(void)
{
    static const char* const kPrompts[] = {kSourcePrompt};
    char files[1][kAnswerMax + 1];
    Answer answer = AskAll(kPrompts, files);
    return answer == Answer::Read ? HOA_IO_DeleteFile(files[0], 1) : Unanswered(answer);
}

}  // extern "C"
