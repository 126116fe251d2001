// Call log and scripted answers shared by the small platform stand-ins (DRM service, network
// message queue, player library). Thread-safe; the observer runs outside the lock, on the calling
// thread, so a test can merge the calls of several stand-ins into one ordered journal. Every call
// also goes to the process-level call log of all stand-ins (RTSTUB_LOG, see StubSupport.h).
#ifndef STUBKIT_CALL_RECORDER_H
#define STUBKIT_CALL_RECORDER_H

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "StubSupport.h"

namespace stubkit {

class CallRecorder {
public:
    using Observer = std::function<void(const std::string& call)>;

    // Records the call and answers its scripted result, or `fallback` when none is scripted.
    int Call(const std::string& name, int fallback = 0) { return CallWith(name, {}, fallback); }

    // The same for a call shown with its arguments: the call log, the observer and Lines() get
    // the name followed by the arguments, Calls() the name; results are scripted by name.
    int CallWith(const std::string& name, const std::vector<std::string>& args, int fallback = 0)
    {
        std::string line = name;
        for (const std::string& a : args)
            line += " " + a;
        Observer observer;
        int result = fallback;
        {
            std::lock_guard<std::mutex> lock(m_);
            calls_.push_back(name);
            lines_.push_back(line);
            auto it = results_.find(name);
            if (it != results_.end())
                result = it->second;
            observer = observer_;
        }
        stubsupport::CallLog(line);
        if (observer)
            observer(line);
        return result;
    }

    void Script(const std::string& name, int result)
    {
        std::lock_guard<std::mutex> lock(m_);
        results_[name] = result;
    }

    void SetObserver(Observer observer)
    {
        std::lock_guard<std::mutex> lock(m_);
        observer_ = std::move(observer);
    }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return lines_;
    }

    // Forgets calls, scripted results and the observer.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_);
        calls_.clear();
        lines_.clear();
        results_.clear();
        observer_ = nullptr;
    }

private:
    mutable std::mutex m_;
    std::vector<std::string> calls_;
    std::vector<std::string> lines_;
    std::map<std::string, int> results_;
    Observer observer_;
};

}  // namespace stubkit

#endif  // STUBKIT_CALL_RECORDER_H
