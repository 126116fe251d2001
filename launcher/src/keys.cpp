// Remote-control keys and pointer input from the add-on manager: remote keys become runtime keys
// under the runtime's keyboard mode, a few become device actions (home, exit, timer reset, the
// pointer's channel keys), and pointer input goes on to the movie.
#include <cstdint>
#include <cstring>

#include "console.h"
#include "launcher.h"

using ae::stagecraft::IStagecraft;
using ae::stagecraft::Plane;

std::atomic<unsigned int> g_StoreLastKey{0};
std::atomic<bool> g_pointerActive{false};

namespace {

// ---- The key table ----

// What a remote key does in one keyboard mode.
enum class Act : uint8_t {
    kAsNormal,     // as in the normal modes
    kPass,         // the runtime key goes to the movie
    kPassOr351,    // the same, but 351 while the runtime's display mode is 3
    kResetTimer,   // "EVT_RESETTIMER"; returns 0
    kConsumed,     // returns 1 or 0 by the command line
    kNotPassedOn,  // returns 0
    kSwallowed,    // returns 1
    kTerminate,    // "EVT_TERMINATE"; returns 1
};

struct Entry {
    Act act;
    uint32_t key;  // the runtime key of kPass and kPassOr351
};

// What follows a passed key.
enum class Then : uint8_t { kReturn1, kDisplayDependent, kExitAction, kHomeAction };

struct KeyRow {
    uint32_t first, last;  // remote keys; a passed key counts up from the entry's key along the range
    Entry normal, mode1, mode4, mode8;
    Then then = Then::kReturn1;
    bool clearsPopup = false;
};

constexpr Entry K(uint32_t key)
{
    return {Act::kPass, key};
}
constexpr Entry kSame = {Act::kAsNormal, 0};
constexpr Entry kReset = {Act::kResetTimer, 0};
constexpr Entry kConsumed = {Act::kConsumed, 0};
constexpr Entry kNotPassed = {Act::kNotPassedOn, 0};
constexpr Entry kSwallow = {Act::kSwallowed, 0};
constexpr Entry kTerminate = {Act::kTerminate, 0};
constexpr Then kDisplay = Then::kDisplayDependent;

// Every key not in the table.
constexpr KeyRow kUnlisted = {0, 0, kReset, kSame, kNotPassed, kSwallow};

// Remote key, then its entries for the normal modes and the modes 1, 4 and 8.
const KeyRow kKeys[] = {
    {0, 0, K(43), kSame, kNotPassed, K(43)},
    {1, 1, K(45), kSame, kNotPassed, K(45)},
    {2, 2, kReset, K(65), kNotPassed, kSwallow},
    {3, 3, kReset, K(66), kNotPassed, kSwallow},
    {9, 9, kReset, K(8), kNotPassed, kSwallow},
    {6, 6, K(2), kSame, kSame, kSame},
    {7, 7, K(1), kSame, kSame, kSame},
    {8, 8, K(88), kSame, kNotPassed, kSwallow, Then::kExitAction},
    {91, 91, K(88), kSame, kSame, kSame, Then::kExitAction, true},
    {10, 10, K(250), kSame, kSame, kSwallow, kDisplay},
    {14, 14, K(251), kSame, kSame, kSwallow, kDisplay},
    {48, 48, K(252), kSame, kSame, kSwallow, kDisplay},
    {57, 57, K(253), kSame, kSame, kSwallow, kDisplay},
    {69, 69, K(254), kSame, kSame, kSwallow, kDisplay},
    {77, 77, K(255), kSame, kSame, kSwallow, kDisplay},
    {82, 82, K(256), kSame, kSame, kSwallow, kDisplay},
    {84, 84, K(257), kSame, kSame, kSwallow, kDisplay},
    {85, 85, K(258), kSame, kSame, kSwallow, kDisplay},
    {121, 121, K(259), kSame, kSame, kSwallow, kDisplay},
    {149, 149, K(260), kSame, kSame, kSwallow, kDisplay},
    {145, 145, K(261), kSame, kSame, kSwallow, kDisplay},
    {202, 202, K(262), kSame, kSame, kSwallow, kDisplay},
    {11, 11, kSwallow, kSame, kNotPassed, kSwallow},
    {189, 189, kSwallow, kSame, kNotPassed, kSwallow},
    {240, 240, kSwallow, kSame, kNotPassed, kSwallow},
    {15, 15, kConsumed, kSame, kNotPassed, kSwallow},
    {90, 90, kConsumed, kSame, kNotPassed, kSwallow},
    {124, 124, kConsumed, kSame, kNotPassed, kSwallow},
    {126, 126, kConsumed, kSame, kNotPassed, kSwallow},
    {169, 169, kConsumed, kSame, kNotPassed, kSwallow},
    {171, 171, kConsumed, kSame, kNotPassed, kSwallow},
    {191, 191, kConsumed, kSame, kNotPassed, kSwallow},
    {198, 198, kConsumed, kSame, kNotPassed, kSwallow},
    {200, 200, kConsumed, kSame, kNotPassed, kSwallow},
    {204, 204, kConsumed, kSame, kNotPassed, kSwallow},
    {206, 206, kConsumed, kSame, kNotPassed, kSwallow},
    {208, 209, kConsumed, kSame, kNotPassed, kSwallow},
    {212, 213, kConsumed, kSame, kNotPassed, kSwallow},
    {215, 215, kConsumed, kSame, kNotPassed, kSwallow},
    {217, 221, kConsumed, kSame, kNotPassed, kSwallow},
    {233, 233, kConsumed, kSame, kNotPassed, kSwallow},
    {16, 25, K(48), kSame, kNotPassed, kSwallow},
    {26, 26, K(124), kSame, kNotPassed, kSwallow},
    {30, 30, K(302), kSame, kNotPassed, kSwallow},
    {31, 31, kReset, kSame, kNotPassed, kTerminate},
    {35, 35, kReset, kSame, kNotPassed, kTerminate},
    {39, 39, kReset, kSame, kNotPassed, kTerminate},
    {53, 53, kReset, kSame, kNotPassed, kTerminate},
    {81, 81, kReset, kSame, kNotPassed, kTerminate},
    {166, 166, kReset, kSame, kNotPassed, kTerminate},
    {207, 207, kReset, kSame, kNotPassed, kTerminate},
    {234, 236, kReset, kSame, kNotPassed, kTerminate},
    {238, 238, kReset, kSame, kNotPassed, kTerminate},
    {249, 255, kReset, kSame, kNotPassed, kTerminate},
    {16400, 16408, kReset, kSame, kNotPassed, kTerminate},
    {40, 40, K(19), kSame, kSame, kSame, Then::kReturn1, true},
    {64, 64, K(14), kSame, kSame, kSame},
    {65, 65, K(15), kSame, kSame, kSame},
    {68, 68, K(13), kSame, kSame, kSame},
    {67, 67, K(77), kSame, kSame, kSame, Then::kHomeAction},
    {76, 76, K(126), kSame, kNotPassed, kSwallow},
    {83, 83, K(126), kSame, kNotPassed, kSwallow},
    {88, 88, K(89), kSame, kSame, kSwallow, Then::kReturn1, true},
    {89, 89, K(3), kSame, kSame, kSwallow, Then::kReturn1, true},
    {97, 97, K(17), kSame, kNotPassed, kSame},
    {99, 99, K(16), kSame, kNotPassed, kSwallow},
    {113, 113, K(46), kSame, kSame, kSwallow},
    {114, 114, K(44), kSame, kSame, kSame},
    {125, 125, K(300), kSame, kNotPassed, kSwallow},
    {142, 142, K(304), kSame, kNotPassed, kSwallow},
    {143, 143, K(303), kSame, kNotPassed, kSwallow},
    {170, 170, K(0x1000013), kSame, kNotPassed, kSwallow},
    {176, 176, K(5), kSame, kNotPassed, kSwallow},
    {177, 177, K(4), kSame, kNotPassed, kSwallow},
    {178, 178, K(0x100000D), kSame, kNotPassed, kSwallow},
    {179, 179, K(0x100000C), kSame, kNotPassed, kSwallow},
    {186, 186, K(6), kSame, kNotPassed, kSwallow},
    {4337, 4337, K(2), kSame, kNotPassed, K(355)},
    {4338, 4338, K(1), kSame, kNotPassed, K(356)},
    {4339, 4339, K(14), kSame, kNotPassed, K(353)},
    {4340, 4340, K(15), kSame, kNotPassed, K(354)},
    {4341, 4341, {Act::kPassOr351, 77}, kSame, K(351), K(351)},
    {4342, 4342, kReset, kSame, kNotPassed, K(350)},
    {4343, 4343, K(13), kSame, K(352), K(352)},
    {24576, 24576, K(6000), kSame, kNotPassed, kSwallow},
};

// The runtime key that runs the home action whichever remote key it came from.
constexpr uint32_t kHomeRuntimeKey = 351;

const KeyRow& RowOf(uint32_t key)
{
    for (const KeyRow& row : kKeys)
        if (key >= row.first && key <= row.last)
            return row;
    return kUnlisted;
}

// The entry of a key in a keyboard mode (modes 1, 4 and 8 have columns of their own).
Entry EntryOf(const KeyRow& row, uint32_t key, uint32_t mode)
{
    Entry entry = mode == 1 ? row.mode1 : mode == 4 ? row.mode4 : mode == 8 ? row.mode8 : row.normal;
    if (entry.act == Act::kAsNormal)
        entry = row.normal;
    entry.key += key - row.first;
    return entry;
}

// ---- Texts that differ between the launchers, by LauncherKind ----

struct KeyTexts {
    const char* keyTag;        // before "key = %d \n"
    const char* mappingTag;    // before "AddonFlashProcessKeyEvent : ..."
    const char* conditionTag;  // before "ADDON_KEY_PRESS : ..." and "ADDON_KEY_RELEASE : ..."
    const char* exitCodeKey8;  // before "pIStagecraft->m_ExitCode = %d \n" on exit key 8 (null: none)
    const char* exitCodeKey91;
};
const KeyTexts kKeyTexts[] = {
    {"[Appstore_launcher]  ", " [Appstore_launcher]  ", "[Appstore_launcher]  ", "[Appstore_launcher] 3  ",
        " [Appstore_launcher] 2  "},
    {"*************** ", "##### ", "##### ", nullptr, nullptr},
};
const KeyTexts& Texts()
{
    return kKeyTexts[kLauncher.kind];
}

// ---- Device actions ----

int HomeAction(const RuntimeUse& runtime)
{
    IStagecraft* stagecraft = runtime.Stagecraft();
    Plane* plane = DirectFBPlane(runtime.Kernel());
    Dispatch(stagecraft, g_pTovanEvent, "EVT_CLOSE_ALL_BY_HOME");
    if (plane != nullptr)
        plane->Refresh();
    if (HOA_TV_SetAVBlock(1, 1) != 0)
        Log("Error!! HOA_TV_SetAVBlock()\n");
    if (HOA_APP_ReleaseFocus(HOA_APP_RELEASE_FOCUS_HOME_KEY) != 0)
        Log("Error!! HOA_APP_ReleaseFocus()\n");
    if (stagecraft != nullptr && runtime.Argc() >= 3 && runtime.OptionIs(1, "-multi") && runtime.OptionIs(2, "-app_id"))
        stagecraft->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);
    return 1;
}

// Exit keys 8 and 91: close the movie whose script is stuck and end the process (unless its end
// is already under way).
int ExitAction(const RuntimeUse& runtime, uint32_t key)
{
    IStagecraft* stagecraft = runtime.Stagecraft();
    if (stagecraft == nullptr || !stagecraft->GetScriptStruckStatus()) {
        Log("%sexit key %u: the movie's script runs, the movie handles it\n", Texts().keyTag, key);
        return 0;
    }
    if (!BeginEnding())
        return 0;
    Dispatch(stagecraft, g_pTovanEvent, "EVT_CLOSE_ALL_WINDOW");
    if (HOA_APP_ReleaseFocus(HOA_APP_RELEASE_FOCUS_CLOSE_ALL) != 0)
        Log("Error!! HOA_APP_ReleaseFocus()\n");
    if (g_focused.load() && HOA_TV_SetDisplayMode(0) != 0)
        Log("Error!! HOA_TV_SetDisplayMode()\n");
    ResetAVBlock();
    if (const char* prefix = key == 8 ? Texts().exitCodeKey8 : Texts().exitCodeKey91)
        LogExitCode(runtime, prefix);
    DeregisterFromManager(0);
    ExitProcess();
}

// Display-dependent keys leave the key to the platform too in mode 4 and in display mode 3.
int DisplayDependentResult(uint32_t mode)
{
    if (mode == 4)
        return 0;
    uint32_t display = 0;
    return HOA_TV_GetDisplayMode(&display) == 0 && display == 3 ? 0 : 1;
}

void PassKey(IStagecraft* stagecraft, uint32_t key, ADDON_KEY_COND_T condition)
{
    switch (condition) {
    case ADDON_KEY_PRESS:
    case ADDON_KEY_REPEAT:
        Log("%sADDON_KEY_PRESS : 0x%x keyCond=%d \n", Texts().conditionTag, key, condition);
        if (stagecraft != nullptr)
            stagecraft->DispatchKeyDown(key, true);
        break;
    case ADDON_KEY_RELEASE:
        Log("%sADDON_KEY_RELEASE : 0x%x keyCond=%d\n", Texts().conditionTag, key, condition);
        if (stagecraft != nullptr)
            stagecraft->DispatchKeyUp(key);
        break;
    default:  // pointer moves, swings and gestures pass no key
        break;
    }
}

// ---- Pointer input ----

enum class PointerAct : uint8_t { kNothing, kPress, kRelease, kMove, kSwingLog, kGestureLog, kGestureKey };

struct PointerVariant {
    bool logs;                  // the app-store launcher's pointer log lines
    bool releaseInside;         // last argument of the button-up calls
    PointerAct byCondition[7];  // by ADDON_KEY_COND_T
};
const PointerVariant kPointerVariants[] = {
    {true, true,
        {PointerAct::kPress, PointerAct::kRelease, PointerAct::kPress, PointerAct::kMove, PointerAct::kNothing,
            PointerAct::kGestureLog, PointerAct::kMove}},
    {false, false,
        {PointerAct::kPress, PointerAct::kRelease, PointerAct::kPress, PointerAct::kMove, PointerAct::kSwingLog,
            PointerAct::kGestureKey, PointerAct::kMove}},
};

// Gestures that the generic launcher turns into runtime keys; any other gesture gives key 0.
struct GestureKey {
    unsigned int code;
    uint32_t key;
};
const GestureKey kGestureKeys[] = {{68, 13}, {64, 14}, {65, 15}, {4358, 35}, {4359, 36}, {186, 6}};

uint32_t KeyOfGesture(unsigned int code)
{
    for (const GestureKey& g : kGestureKeys)
        if (g.code == code)
            return g.key;
    return 0;
}

// The add-on manager hands a key condition over as a 32-bit value that may name no condition.
// Read from its bytes it is that unsigned value; read as the enumeration, a value that names no
// condition would lie outside the enumeration's range.
uint32_t ConditionValue(const ADDON_KEY_COND_T& condition)
{
    static_assert(sizeof condition == sizeof(uint32_t), "a key condition is a 32-bit value");
    uint32_t value;
    std::memcpy(&value, &condition, sizeof value);
    return value;
}

}  // namespace

int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition)
{
    if (Ending())
        return 0;  // the process is ending: a key that comes now does nothing
    g_StoreLastKey.store(key);
    // Compared as the unsigned value it is, every condition that names none is above 5.
    if (ConditionValue(condition) > ADDON_KEY_GESTURE)
        return 0;
    Log("%skey = %d \n", Texts().keyTag, static_cast<int>(key));
    return AddonFlashProcessKeyEvent(key, condition);
}

int AddonFlashProcessKeyEvent(unsigned int key, ADDON_KEY_COND_T condition)
{
    RuntimeUse runtime;
    IStagecraft* stagecraft = runtime.Stagecraft();
    uint32_t mode = stagecraft != nullptr ? (stagecraft->GetKeyBoardMode() & 0xFF) : 0;
    Log("%sAddonFlashProcessKeyEvent : 0x%x nKeyBoardMode=%d\n", Texts().mappingTag, key, static_cast<int>(mode));

    // Right after pointer input the channel keys move through the pointer's channels.
    if ((key == 0 || key == 1) && g_pointerActive.load()) {
        Dispatch(stagecraft, g_pTovanAPPEvent, key == 0 ? "EVT_MOTIONREMOCON_CH_UP" : "EVT_MOTIONREMOCON_CH_DOWN");
        return 0;
    }

    const KeyRow& row = RowOf(key);
    Entry entry = EntryOf(row, key, mode);
    switch (entry.act) {
    case Act::kNotPassedOn:
        return 0;
    case Act::kSwallowed:
        return 1;
    case Act::kTerminate:
        Dispatch(stagecraft, g_pTovanEvent, "EVT_TERMINATE");
        return 1;
    default:
        break;
    }

    g_pointerActive.store(false);
    if (row.clearsPopup)
        g_popupShown.store(false);
    if (entry.act == Act::kConsumed)
        return runtime.Argc() <= 2 || runtime.OptionIs(2, "--appstore") ? 1 : 0;
    if (entry.act == Act::kResetTimer) {
        Dispatch(stagecraft, g_pTovanEvent, "EVT_RESETTIMER");
        return 0;
    }

    uint32_t runtimeKey = entry.key;
    if (entry.act == Act::kPassOr351 && stagecraft != nullptr && stagecraft->GetDisplayMode() == 3)
        runtimeKey = kHomeRuntimeKey;
    PassKey(stagecraft, runtimeKey, condition);

    if (row.then == Then::kHomeAction || runtimeKey == kHomeRuntimeKey)
        return HomeAction(runtime);
    switch (row.then) {
    case Then::kExitAction:
        return ExitAction(runtime, key);
    case Then::kDisplayDependent:
        return DisplayDependentResult(mode);
    default:
        return 1;
    }
}

int MouseEventCallback(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition)
{
    if (Ending())
        return 0;  // the process is ending: pointer input that comes now does nothing
    const PointerVariant& variant = kPointerVariants[kLauncher.kind];
    uint32_t cond = ConditionValue(condition);
    if (variant.logs) {
        Log("[Appstore_launcher]  MouseEventCallback ");
        Log("[Appstore_launcher]  MOUSE : (%d,%d) %x %d\n", x, y, keyCode, static_cast<int>(cond));
    }
    g_pointerActive.store(true);
    RuntimeUse runtime;
    IStagecraft* stagecraft = runtime.Stagecraft();

    // While a popup is shown, pointer input other than swings and gestures only lifts the button.
    if (g_popupShown.load() && cond != ADDON_KEY_SWING && cond != ADDON_KEY_GESTURE) {
        if (stagecraft != nullptr)
            stagecraft->DispatchMouseButtonUp(ae::stagecraft::kMouseButtonLeft, 0, 0, variant.releaseInside);
        return 0;
    }

    // The runtime takes the coordinates as their low 16 bits, unsigned.
    auto px = static_cast<uint16_t>(x);
    auto py = static_cast<uint16_t>(y);
    PointerAct act = cond < sizeof variant.byCondition ? variant.byCondition[cond] : PointerAct::kNothing;
    switch (act) {
    case PointerAct::kPress:
        if (variant.logs)
            Log("[Appstore_launcher] ADDON_KEY_PRESS mousecallback!! ");
        if (stagecraft != nullptr)
            stagecraft->DispatchMouseButtonDown(ae::stagecraft::kMouseButtonLeft, px, py, true);
        break;
    case PointerAct::kRelease:
        if (variant.logs)
            Log("[Appstore_launcher] ADDON_KEY_RELEASE mousecallback!! ");
        if (stagecraft != nullptr)
            stagecraft->DispatchMouseButtonUp(ae::stagecraft::kMouseButtonLeft, px, py, variant.releaseInside);
        break;
    case PointerAct::kMove:
        if (stagecraft != nullptr)
            stagecraft->DispatchMouseMove(px, py);
        break;
    case PointerAct::kSwingLog:
        if (runtime.Kernel() != nullptr)
            runtime.Kernel()->DebugPrintf(
                "########### g_nSwingPower : (%d,%d) %x %d\n", x, y, keyCode, static_cast<int>(cond));
        break;
    case PointerAct::kGestureLog:
        Log("[Appstore_launcher - addon - key -gesture ");  // frozen: as the device logs it
        break;
    case PointerAct::kGestureKey:
        if (stagecraft != nullptr)
            stagecraft->DispatchKeyDown(KeyOfGesture(keyCode), true);
        break;
    case PointerAct::kNothing:
        break;
    }
    return 1;
}
