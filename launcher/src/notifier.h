// The launcher's stage-window notifier: the runtime hands it to every window it creates and
// reports to it when a window's output plane is drawn.
#ifndef LAUNCHER_NOTIFIER_H
#define LAUNCHER_NOTIFIER_H

#include <pthread.h>

#include <deque>
#include <string>

#include "Stagecraft.h"

class Notifier : public ae::stagecraft::StageWindowNotifier {
public:
    Notifier();
    ~Notifier() override;  // frees the pending events; the mutex is left as it is

    void OnStageWindowRunEvent(ae::stagecraft::StageWindow* pStageWindow, Event event) override;
    void OnStageWindowPlaneEvent(ae::stagecraft::StageWindow* pStageWindow, Event event, ae::stagecraft::Plane* pPlane,
        const ae::stagecraft::Rect& rect) override;

    // Delivers an app-store user event to the movie, or queues it until a window is on screen.
    // The caller holds the mutex.
    void DispatchUserEvent(const char* text);
    pthread_mutex_t& Mutex() { return m_mutex; }

    // Entry of the detached thread that delivers the queued user events; returns 0 when done.
    static void* UserEventDispatcherThread(void* notifier);

private:
    int m_planeUpdates = 0;                            // output-plane updates seen so far
    ae::stagecraft::StageWindow* m_pWindow = nullptr;  // window of the latest output-plane update
    pthread_mutex_t m_mutex;                           // guards the fields
    std::deque<std::string> m_pending;                 // user events waiting for a window
    bool m_dispatched = false;                         // the queue has been delivered
};

#endif  // LAUNCHER_NOTIFIER_H
