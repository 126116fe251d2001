// Scripted movies for the stand-in runtime (Movie.h).
#include "Movie.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace rtstandin {

namespace {

// The wait commands fall back on this when no milliseconds follow, so "wait cb" waits up to 10000
// ms for the next call.
constexpr int kDefaultWaitMs = 10000;

// Splits "word rest" at the first run of blanks.
std::pair<std::string, std::string> SplitWord(const std::string& text)
{
    // Only spaces and tabs count as blanks here, and the rest keeps its inner and trailing blanks.
    // For example, "  new x Foo 1" gives {"new", "x Foo 1"}, and all-blank text gives two empty
    // strings.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {"", ""};
    size_t end = text.find_first_of(" \t", start);
    if (end == std::string::npos)
        return {text.substr(start), ""};
    // A word followed only by blanks, such as "kill x  ", yields an empty rest.
    size_t rest = text.find_first_not_of(" \t", end);
    return {text.substr(start, end - start), rest == std::string::npos ? "" : text.substr(rest)};
}

// Carriage returns are stripped as well, so a script saved with CRLF line ends reads the same as
// one with LF. All-blank text gives "".
std::string Trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Recursive-descent reader of the value syntax of Movie.h.
class ValueParser {
public:
    // The parser keeps references to the movie and the text, so it must not outlive either.
    // ParseValues builds it as a temporary for a single List call.
    ValueParser(const Movie& movie, const std::string& text) : movie_(movie), text_(text) {}

    // An empty or blank text succeeds with no values. On failure, values keeps whatever was parsed
    // before the error. For example, "1 2" stops at the '2' and reports "unexpected text at column
    // 3", because pos_ is 2 there.
    bool List(std::vector<ASValue*>& values, std::string& error)
    {
        Skip();
        if (AtEnd())
            return true;
        for (;;) {
            ASValue* v = Value();
            if (v == nullptr)
                break;
            values.push_back(v);
            Skip();
            if (AtEnd())
                return true;
            if (!Expect(','))
                break;
        }
        error = error_.empty() ? "unexpected text at column " + std::to_string(pos_ + 1) : error_;
        return false;
    }

private:
    // Every parsed value is created through the runtime singleton, which owns it until
    // Runtime::Reset.
    Runtime& rt() { return Runtime::Get(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    // isspace also skips newlines and carriage returns, unlike SplitWord.
    void Skip()
    {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    // Blanks are skipped before the character is looked for, so callers never call Skip before
    // Expect.
    bool Expect(char c)
    {
        Skip();
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    // Only the first failure is kept, so the innermost, most specific message survives the outer
    // callers' own Fail calls. It returns false so that String can end with return Fail(...).
    bool Fail(const std::string& why)
    {
        if (error_.empty())
            error_ = why + " at column " + std::to_string(pos_ + 1);
        return false;
    }
    // Returns an empty string when pos_ is on any other character. For example, "@" gives "",
    // which Value then reports as unknown word "".
    std::string Word()
    {
        size_t start = pos_;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // The first non-blank character chooses the form: a quote starts text, '{' an object, '[' an
    // array, '$' a movie variable, and a sign or digit a number. Anything else must be one of the
    // four keywords.
    ASValue* Value()
    {
        Skip();
        if (AtEnd()) {
            Fail("value expected");
            return nullptr;
        }
        char c = text_[pos_];
        if (c == '"') {
            std::string s;
            return String(s) ? rt().Str(s.c_str()) : nullptr;
        }
        if (c == '{')
            return Object();
        if (c == '[')
            return Array();
        // "$p" wraps the object stored under p by an earlier command. A variable left null by a
        // failed "new" is reported as unknown here.
        if (c == '$') {
            ++pos_;
            std::string name = Word();
            ASObject* o = movie_.Var(name);
            if (o == nullptr) {
                Fail("unknown object $" + name);
                return nullptr;
            }
            return rt().Obj(o);
        }
        // A lone sign such as "+" also comes here, and Number then fails with "number expected".
        if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c)))
            return Number();
        std::string word = Word();
        // The table is built once. Each lookup creates a fresh value through the runtime.
        static const std::map<std::string, std::function<ASValue*(Runtime&)>> kWords = {
            {"true", [](Runtime& r) { return r.Bool(true); }},
            {"false", [](Runtime& r) { return r.Bool(false); }},
            {"null", [](Runtime& r) { return r.Null(); }},
            {"undefined", [](Runtime& r) { return r.Undefined(); }},
        };
        auto it = kWords.find(word);
        if (it == kWords.end()) {
            Fail("unknown word \"" + word + "\"");
            return nullptr;
        }
        return it->second(rt());
    }

    // Called with pos_ on the opening quote. A backslash makes the next character literal, so
    // "a\"b" reads as a"b and "\n" reads as n. A backslash as the last character is kept, and the
    // text is then reported as unterminated.
    bool String(std::string& s)
    {
        ++pos_;  // opening quote
        while (!AtEnd() && text_[pos_] != '"') {
            if (text_[pos_] == '\\' && pos_ + 1 < text_.size())
                ++pos_;
            s += text_[pos_++];
        }
        if (AtEnd())
            return Fail("unterminated text");
        ++pos_;
        return true;
    }

    // Reading as a 32-bit integer is tried first. "42" gives Int 42. "1.5" stops at '.', so strtod
    // gives Number 1.5. "1e3" gives Number 1000. "3000000000" is over INT32_MAX and becomes Number
    // 3e9. Parsing stops at any character that does not fit, so "5,6" leaves ",6" for List.
    ASValue* Number()
    {
        const char* begin = text_.c_str() + pos_;
        char* end = nullptr;
        long long i = std::strtoll(begin, &end, 10);
        if (*end != '.' && *end != 'e' && *end != 'E' && end != begin && i >= INT32_MIN && i <= INT32_MAX) {
            pos_ += static_cast<size_t>(end - begin);
            return rt().Int(static_cast<int32_t>(i));
        }
        double d = std::strtod(begin, &end);
        if (end == begin) {
            Fail("number expected");
            return nullptr;
        }
        pos_ += static_cast<size_t>(end - begin);
        return rt().Number(d);
    }

    // Keys may be bare words or quoted text, as in {a:1,"b c":[2]}. The object is built only when
    // '}' is reached, so a failure midway creates no object.
    ASValue* Object()
    {
        ++pos_;  // '{'
        std::vector<std::pair<std::string, ASValue*>> properties;
        Skip();
        if (!AtEnd() && text_[pos_] == '}') {
            ++pos_;
            return rt().Obj(rt().NewObject());
        }
        for (;;) {
            Skip();
            std::string key;
            if (!AtEnd() && text_[pos_] == '"') {
                if (!String(key))
                    return nullptr;
            } else {
                key = Word();
            }
            // Catches a missing key, as in "{:1}", as well as a missing ':'.
            if (key.empty() || !Expect(':')) {
                Fail("property name and ':' expected");
                return nullptr;
            }
            ASValue* v = Value();
            if (v == nullptr)
                return nullptr;
            properties.emplace_back(key, v);
            if (Expect('}'))
                return rt().Obj(rt().NewObject(properties));
            if (!Expect(',')) {
                Fail("',' or '}' expected");
                return nullptr;
            }
        }
    }

    // Expect skips blanks, so "[ ]" is also an empty array.
    ASValue* Array()
    {
        ++pos_;  // '['
        std::vector<ASValue*> elements;
        if (Expect(']'))
            return rt().Obj(rt().NewArray());
        for (;;) {
            ASValue* v = Value();
            if (v == nullptr)
                return nullptr;
            elements.push_back(v);
            if (Expect(']'))
                return rt().Obj(rt().NewArray(elements));
            if (!Expect(',')) {
                Fail("',' or ']' expected");
                return nullptr;
            }
        }
    }

    const Movie& movie_;
    const std::string& text_;
    // This is the index into text_. Error messages report it as a column counted from 1.
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// The counts of events and keys already in the runtime are recorded, so PrintReceived shows only
// those that arrive after the movie starts.
Movie::Movie(StageWindow* window, std::FILE* out) : window_(window), out_(out)
{
    Runtime& rt = Runtime::Get();
    eventsSeen_ = rt.Events().size();
    keysSeen_ = rt.Keys().size();

    // The syntax is "new VAR CLASS [ARGS]", for example new p Player 1, "a". It constructs through
    // the class registered on the movie's window. On failure VAR is still set, to null, so later
    // commands naming it report an unknown object.
    commands_["new"] = [](Movie& m, const std::string& rest) {
        auto [var, tail] = SplitWord(rest);
        auto [className, args] = SplitWord(tail);
        std::vector<ASValue*> values;
        std::string error;
        if (var.empty() || className.empty() || !m.ParseValues(args, values, error)) {
            m.Print("  ! " + (error.empty() ? "usage: new VAR CLASS [ARGS]" : error));
            return false;
        }
        ASObject* o = Runtime::Get().Construct(m.Window(), className.c_str(), values);
        m.Print(o ? "  = <" + className + ">" : "  ! no instance of " + className);
        m.SetVar(var, o);
        return o != nullptr;
    };
    commands_["callback"] = [](Movie& m, const std::string& rest) {
        std::string var = Trim(rest);
        if (var.empty()) {
            m.Print("  ! usage: callback VAR");
            return false;
        }
        // The callback may outlive the movie (until Runtime::Reset): it prints to the output only.
        std::FILE* file = m.Output();
        // The lambda copies file and var, so it does not depend on the movie's storage. Returning
        // nullptr makes CallMethod hand the caller a fresh value from NewValue. For example, a
        // call onDone(1, "x") prints: < cb.onDone(1, "x").
        m.SetVar(var, Runtime::Get().NewCallback([file, var](const RecordedCall& call) -> ASValue* {
            std::string args;
            for (const std::string& d : call.described)
                args += (args.empty() ? "" : ", ") + d;
            std::fprintf(file, "  < %s.%s(%s)\n", var.c_str(), call.method.c_str(), args.c_str());
            std::fflush(file);
            return nullptr;
        }));
        return true;
    };
    // The text must parse to exactly one value holding an object, so {..}, [..] or $other pass,
    // while a number or "object {a:1}" without a VAR gets the usage message.
    commands_["object"] = [](Movie& m, const std::string& rest) {
        auto [var, text] = SplitWord(rest);
        std::vector<ASValue*> values;
        std::string error;
        if (!m.ParseValues(text, values, error) || values.size() != 1 || values[0]->ReadObject() == nullptr) {
            m.Print("  ! " + (error.empty() ? "usage: object VAR {..} or [..]" : error));
            return false;
        }
        m.SetVar(var, values[0]->ReadObject());
        return true;
    };
    commands_["call"] = [](Movie& m, const std::string& rest) {
        auto [var, tail] = SplitWord(rest);
        auto [method, args] = SplitWord(tail);
        ASObject* o = m.Var(var);
        std::vector<ASValue*> values;
        std::string error;
        if (o == nullptr || method.empty() || !m.ParseValues(args, values, error)) {
            // A parse error is reported first, then an unknown object, then a missing method name.
            m.Print("  ! " + (!error.empty() ? error : o == nullptr ? "unknown object " + var : "method expected"));
            return false;
        }
        // A null result means the object is dead, is not an extension object, or has no method of
        // that name.
        ASValue* result = Runtime::Get().Call(o, method.c_str(), values);
        // Events and keys dispatched during the call are printed before its "=" line, so the
        // account keeps their order.
        m.PrintReceived();
        m.Print(result ? "  = " + Runtime::Describe(result) : "  ! no method " + method);
        return result != nullptr;
    };
    commands_["wait"] = [](Movie& m, const std::string& rest) {
        auto [var, ms] = SplitWord(rest);
        ASObject* cb = m.Var(var);
        if (cb == nullptr) {
            m.Print("  ! unknown callback " + var);
            return false;
        }
        // Only a call that comes after this command satisfies the wait. Calls made before it are
        // already in the count.
        size_t before = Runtime::Get().Calls(cb).size();
        return m.Wait([cb, before] { return Runtime::Get().Calls(cb).size() > before; }, ms, "call");
    };
    commands_["wait-event"] = [](Movie& m, const std::string& rest) {
        // An event that came after the last printed one counts as the next.
        size_t printed = m.eventsSeen_;
        return m.Wait([printed] { return Runtime::Get().Events().size() > printed; }, rest, "event");
    };
    // atoi turns an empty or non-numeric argument into 0 ms. PumpUntil then returns before any
    // PumpOnce, and only what already arrived is printed.
    commands_["pump"] = [](Movie& m, const std::string& rest) {
        int ms = std::atoi(rest.c_str());
        Runtime::Get().PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
        m.PrintReceived();
        return true;
    };
    commands_["kill"] = [](Movie& m, const std::string& rest) {
        ASObject* o = m.Var(Trim(rest));
        if (o == nullptr) {
            m.Print("  ! unknown object " + Trim(rest));
            return false;
        }
        Runtime::Get().Kill(o);
        m.PrintReceived();
        return true;
    };
    // RunLine has already printed the text after "echo", so the command only has to succeed.
    commands_["echo"] = [](Movie& m, const std::string&) { return true; };
}

// A name that already exists is replaced, so a caller can override a built-in command.
void Movie::AddCommand(const std::string& name, Command command)
{
    commands_[name] = std::move(command);
}

// Stops at the first failing line and returns false. An empty script, or one that reaches its end,
// returns true.
bool Movie::Run(std::istream& script)
{
    std::string line;
    while (std::getline(script, line))
        if (!RunLine(line))
            return false;
    return true;
}

// Blank lines and lines starting with '#' are neither printed nor run. Every other line is printed
// before it is dispatched, so even an unknown command appears in the account.
bool Movie::RunLine(const std::string& line)
{
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#')
        return true;
    auto [word, rest] = SplitWord(text);
    Print(word == "echo" ? rest : "> " + text);
    auto it = commands_.find(word);
    if (it == commands_.end()) {
        Print("  ! unknown command " + word);
        return false;
    }
    return it->second(*this, rest);
}

bool Movie::ParseValues(const std::string& text, std::vector<ASValue*>& values, std::string& error)
{
    return ValueParser(*this, text).List(values, error);
}

ASObject* Movie::Var(const std::string& name) const
{
    auto it = vars_.find(name);
    return it == vars_.end() ? nullptr : it->second;
}

void Movie::SetVar(const std::string& name, ASObject* object)
{
    vars_[name] = object;
}

// Each line is flushed at once, so the account interleaves in order with other output and is not
// lost if the process ends abruptly.
void Movie::Print(const std::string& line)
{
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

// Events are printed before keys, so the relative order between an event and a key from the same
// interval is not kept. A key of 13 pressed down prints as "  key down 0xd".
void Movie::PrintReceived()
{
    Runtime& rt = Runtime::Get();
    std::vector<DispatchedEvent> events = rt.Events();
    for (size_t i = eventsSeen_; i < events.size(); ++i)
        Print("  event " + events[i].eventClass + " " + events[i].value);
    eventsSeen_ = events.size();
    std::vector<KeyEvent> keys = rt.Keys();
    // The buffer holds "0x" plus the at most eight hex digits of a 32-bit key.
    char hex[16];
    for (size_t i = keysSeen_; i < keys.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%x", keys[i].key);
        Print(std::string("  key ") + (keys[i].down ? "down " : "up ") + hex);
    }
    keysSeen_ = keys.size();
}

// A blank rest uses kDefaultWaitMs, while non-numeric text becomes 0 through atoi. done is checked
// before each print, so output that arrives while waiting appears as it comes.
bool Movie::Wait(const std::function<bool()>& done, const std::string& rest, const char* what)
{
    int ms = Trim(rest).empty() ? kDefaultWaitMs : std::atoi(rest.c_str());
    // Events may arrive from other threads: print them as they come, in order with the calls.
    bool ok = Runtime::Get().PumpUntil(
        [&] {
            bool finished = done();
            PrintReceived();
            return finished;
        },
        std::chrono::milliseconds(ms));
    // This catches anything that arrived between the last check and the return, so nothing is left
    // unprinted for the next command.
    PrintReceived();
    if (!ok)
        Print(std::string("  ! no ") + what + " within " + std::to_string(ms) + " ms");
    return ok;
}

}  // namespace rtstandin
