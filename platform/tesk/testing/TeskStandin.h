// Test side of the stand-in premium platform library (libtesk.so): the premium agent (KXA_*), the
// content-provider launcher's RPC wrapper (ITESKRPC_Wrapper_*) and the launcher-bar parser
// (i4ParseLauncherbar).
//
// Every call is recorded as one line, its name and its arguments separated by blanks
// (out-parameters are not shown), e.g. "KXA_i4GetCpSwfPath 2" or
// "ITESKRPC_Wrapper_SkyvaneCP_Exec 4097 2", in Recorder() and in the common call log (STANDIN_CALL_LOG).
//
// Each call answers 0 unless a result is scripted for its name. A call that answers 0 fills its
// out values from the device data below; a call that fails leaves them untouched. Texts are
// handed out from storage of the stand-in that stays valid until the same text is handed out
// again; a text scripted as null is handed out as a null pointer.
//
// Process-level scripting, for programs run as child processes (what a test sets in-process
// wins over these):
//   TESK_RESULT=KXA_i4GetCpNr=-1,ITESKRPC_Wrapper_Open=-2    results by call name
//   TESK_NUMBER=OSD_LANG=33,CP_NR=4                          numbers by key (table below)
//   TESK_TEXT_<KEY>=text                                     a text by key (table below)
//   TESK_NULL_TEXT=LOCATION,NOTICE_TITLE                     texts handed out as null
//   TESK_LAUNCHERBAR=name|path|icon;name|path|icon           the launcher bar's applications;
//                                                            an empty field is a null pointer
//                                                            (an empty name: a null title); set
//                                                            but empty: no application
//
// Keys and defaults (a text with %d carries the index the call was given):
//   numbers: RPC_HANDLE 4097 (ITESKRPC_Wrapper_Open), OSD_LANG 0, CP_NR 3, ACTIVE_CP 0,
//            NOTICE_NUM 2, SEARCH_OPTION 1, TOVAN_APP_OPTION 1, ENABLE_TOVAN_APP 1
//   texts:   LOCATION "Springfield", CELSIUS_TEMP "21", LOGIN_ID "viewer01",
//            CP_SWF_PATH "/mnt/cp/%d/main.swf", NOTICE_TITLE "Notice %d",
//            NOTICE_CONTENT "Text of notice %d", SKYVANE_BG_IMG_PATH "/mnt/skyvane/bg.png",
//            WEATHER_BG_IMG_PATH "/mnt/skyvane/weather.png", SKYVANE_DIR_PATH "/mnt/skyvane"
//   launcher bar: "Weather|1001/|icon_m.png;News|1002/|icon_m.png"
#ifndef TESK_STANDIN_H
#define TESK_STANDIN_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CallRecorder.h"

namespace teskstandin {

enum class Number {
    RpcHandle,
    OsdLang,
    CpNr,
    ActiveCp,
    NoticeNum,
    SearchOption,
    TovanAppOption,
    EnableTovanApp,
};

enum class Text {
    Location,
    CelsiusTemp,
    LoginId,
    CpSwfPath,
    NoticeTitle,
    NoticeContent,
    SkyvaneBgImgPath,
    WeatherBgImgPath,
    SkyvaneDirPath,
};

// One application of the launcher bar; nullopt gives a null pointer (a null name: a null title).
struct App {
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<std::string> icon;
};

// The calls as lines. Results are scripted with SetResult, by call name.
standinkit::CallRecorder& Recorder();

// Forgets calls, scripted results and the device data set in-process.
void Reset();

void SetResult(const std::string& call, int result);
void SetNumber(Number key, int32_t value);
void SetText(Text key, std::optional<std::string> text);  // nullopt: handed out as null
void SetLauncherBar(std::vector<App> apps);
// A launcher bar in TESK_LAUNCHERBAR's notation.
std::vector<App> ParseLauncherBar(const std::string& text);

}  // namespace teskstandin

#endif  // TESK_STANDIN_H
