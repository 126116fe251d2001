// The premium launcher-bar records: the launcher-bar parser's list, as request 27 of the premium
// launcher's extension hands it to the movie's listener.
//
// The input is the stand-in parser's launcher bar in its own notation (that of TESK_LAUNCHERBAR:
// "name|path|icon;..."; an empty field is a null pointer, an empty name a null title).
//
// Properties: the listener receives setQaNum with the parser's count, then one setQaPro per
// application, in order, with its 1-based index, its title's name ("" when it has none) and the
// installed-contents folder followed by its path and medium icon (null ones left out); the
// runtime sees no misuse.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "LauncherBar.h"
#include "RuntimeStandin.h"
#include "TeskStandin.h"
#include "VEXAExtensionClass.h"

namespace {

using ae::stagecraft::ASExtensionClassInfo;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using fuzzsupport::Require;
using rtstandin::Runtime;

fuzzsupport::Reach g_listed("launcher bars whose applications reached the listener");

const char* ClassName()
{
    return "KXExtension";
}
bool NoEvents()
{
    return false;
}

std::string OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void RequireInt(const ASValue* value, int32_t expected, const std::string& what)
{
    Require(value->GetType() == ASValue::kTypeInteger && value->ReadInt() == expected,
        what + ": " + Runtime::Describe(value) + ", not " + std::to_string(expected));
}

void RequireString(const ASValue* value, const std::string& expected, const std::string& what)
{
    Require(value->GetType() == ASValue::kTypeString && value->ReadString() == expected.c_str(),
        what + ": " + Runtime::Describe(value) + ", not \"" + expected + "\"");
}

}  // namespace

void fuzzsupport::Forget()
{
    Runtime::Get().Reset();
    teskstandin::Reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Runtime& rt = Runtime::Get();
    const std::string bar(fuzzsupport::Text(data, size));
    teskstandin::SetLauncherBar(teskstandin::ParseLauncherBar(bar));

    ae::stagecraft::StageWindow* window = rt.NewWindow();
    window->RegisterExtensionClass(ASExtensionClassInfo{ClassName, VEXAExtensionClass::GetMethods, NoEvents,
        VEXAExtensionClass::ConstructInstance, VEXAExtensionClass::DestructInstance});
    ASObject* extension = rt.Construct(window, ClassName());
    Require(extension != nullptr, "the extension constructs");
    ASObject* listener = rt.NewCallback();
    rt.Call(extension, "delegator", {rt.Int(27), rt.Int(0), rt.Int(0), rt.Obj(listener)});

    // The parser hands out the same list again.
    APP_LAUNCHERBAR_T parsed = {};
    i4ParseLauncherbar(&parsed);
    const std::vector<rtstandin::RecordedCall> calls = rt.Calls(listener);
    Require(calls.size() == static_cast<size_t>(parsed.num_apps) + 1, "setQaNum and one setQaPro per application");
    Require(calls[0].method == "setQaNum" && calls[0].args.size() == 1, "setQaNum first, with the count alone");
    RequireInt(calls[0].args[0], parsed.num_apps, "setQaNum");
    for (int32_t i = 0; i < parsed.num_apps; ++i) {
        const LAUNCHERBAR_APP_INFO_T& app = parsed.app_list[i];
        const rtstandin::RecordedCall& call = calls[static_cast<size_t>(i) + 1];
        const std::string what = "setQaPro of application " + std::to_string(i + 1);
        Require(call.method == "setQaPro" && call.args.size() == 3, what + " with index, name and icon");
        RequireInt(call.args[0], i + 1, what + ": index");
        RequireString(call.args[1], app.title != nullptr ? OrEmpty(app.title->app_name) : "", what + ": name");
        RequireString(call.args[2], "/mnt/appstore/contents/installed/" + OrEmpty(app.path) + OrEmpty(app.icon_medium),
            what + ": icon");
    }
    Require(rt.Violations().empty(), "no misuse of the runtime");
    if (parsed.num_apps > 0)
        g_listed.Hit();
    // Everything the input made is freed before it ends (else the leak checker runs each time).
    fuzzsupport::Forget();
    return 0;
}
