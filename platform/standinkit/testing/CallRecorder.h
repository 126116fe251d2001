// Calls and scripted answers shared by the platform stand-ins. Thread-safe; the observer runs
// outside the lock, on the calling thread, so a test can merge the calls of several stand-ins into
// one ordered journal. Every call also goes to the process-level call log of all stand-ins
// (STANDIN_CALL_LOG, see StandinSupport.h).
#ifndef STANDINKIT_CALL_RECORDER_H
#define STANDINKIT_CALL_RECORDER_H

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StandinSupport.h"

namespace standinkit {

// One call as a stand-in received it: its name and its arguments as text.
struct CallRecord {
    std::string name;
    std::vector<std::string> args;

    // As in the call log: the name and the arguments, separated by blanks.
    std::string Line() const
    {
        std::string line = name;
        for (const std::string& a : args)
            line += " " + a;
        return line;
    }
};

// Numbers by call name (results, delays). What a test sets in-process wins over the process-level
// list setting "name=n,name=n" in the environment variable named at construction (none: only
// what is set in-process counts).
class ScriptTable {
public:
    explicit ScriptTable(std::string variable = "") : variable_(std::move(variable)) {}

    void Set(const std::string& name, int value)
    {
        std::lock_guard<std::mutex> lock(m_);
        values_[name] = value;
    }

    // The value for name: set in-process, else from the environment; nullopt when neither has one.
    std::optional<int> Find(const std::string& name) const
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = values_.find(name);
            if (it != values_.end())
                return it->second;
        }
        int value = 0;
        if (!variable_.empty() && standinkit::EnvListInt(variable_.c_str(), name, value))
            return value;
        return std::nullopt;
    }

    // Forgets what was set in-process.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_);
        values_.clear();
    }

private:
    const std::string variable_;
    mutable std::mutex m_;
    std::map<std::string, int> values_;
};

class CallRecorder {
public:
    using Observer = std::function<void(const std::string& call)>;

    // What a recorded call answers.
    struct Answer {
        int result;         // the scripted result, or the fallback
        bool scripted;      // a result was scripted for the call's name
        size_t occurrence;  // calls of that name recorded so far, this one included
    };

    // Results are scripted by call name, in-process (Script) or through the list setting in
    // resultVariable ("" for none).
    explicit CallRecorder(std::string resultVariable = "") : results_(std::move(resultVariable)) {}

    // Records the call and answers its scripted result, or `fallback` when none is scripted.
    int Call(const std::string& name, int fallback = 0) { return CallWith(name, {}, fallback); }

    // The same for a call shown with its arguments: the call log, the observer and Lines() get
    // the name followed by the arguments, Calls() the name; results are scripted by name.
    int CallWith(const std::string& name, const std::vector<std::string>& args, int fallback = 0)
    {
        return Record({name, args}, fallback).result;
    }

    Answer Record(const CallRecord& call, int fallback = 0)
    {
        std::optional<int> scripted = results_.Find(call.name);
        Answer answer{scripted.value_or(fallback), scripted.has_value(), 0};
        std::string line = call.Line();
        Observer observer;
        {
            std::lock_guard<std::mutex> lock(m_);
            calls_.push_back(call);
            answer.occurrence = ++occurrences_[call.name];
            observer = observer_;
        }
        standinkit::CallLog(line);
        if (observer)
            observer(line);
        return answer;
    }

    void Script(const std::string& name, int result) { results_.Set(name, result); }

    void SetObserver(Observer observer)
    {
        std::lock_guard<std::mutex> lock(m_);
        observer_ = std::move(observer);
    }

    // The calls' names.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> names;
        for (const CallRecord& c : Records())
            names.push_back(c.name);
        return names;
    }

    // The calls as in the call log.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const CallRecord& c : Records())
            lines.push_back(c.Line());
        return lines;
    }

    std::vector<CallRecord> Records() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

    // Forgets calls, scripted results and the observer.
    void Reset()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            calls_.clear();
            occurrences_.clear();
            observer_ = nullptr;
        }
        results_.Clear();
    }

private:
    mutable std::mutex m_;
    std::vector<CallRecord> calls_;
    std::map<std::string, size_t> occurrences_;
    ScriptTable results_;
    Observer observer_;
};

}  // namespace standinkit

#endif  // STANDINKIT_CALL_RECORDER_H
