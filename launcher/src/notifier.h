// The launcher's stage-window notifier: the runtime hands it to every window it creates and
// reports to it when a window's output plane is drawn. On the first drawing the device switches
// to the on-screen display and, soon after, the host's loading icon goes off. The app-store
// launcher's notifier also holds the application store's user events back until a window is on
// screen: a detached dispatcher thread delivers them, in order, a few seconds after the first
// drawing, and later ones go to the movie at once.
#ifndef LAUNCHER_NOTIFIER_H
#define LAUNCHER_NOTIFIER_H

#include <pthread.h>

#include <deque>
#include <string>

#include "Stagecraft.h"

class Notifier : public ae::stagecraft::StageWindowNotifier {
public:
    // queuesUserEvents: the app-store launcher's notifier (user events, dispatcher thread, loading
    // icon off on the fourth drawing); otherwise the generic launcher's (icon off on the first).
    explicit Notifier(bool queuesUserEvents);
    ~Notifier() override;  // frees the pending events; the mutex is left as it is

    void OnStageWindowRunEvent(ae::stagecraft::StageWindow* pStageWindow, Event event) override;
    void OnStageWindowPlaneEvent(ae::stagecraft::StageWindow* pStageWindow, Event event, ae::stagecraft::Plane* pPlane,
        const ae::stagecraft::Rect& rect) override;

    // Holds the notifier's mutex while it lives.
    class Lock {
    public:
        explicit Lock(Notifier& notifier) : m_notifier(notifier) { pthread_mutex_lock(&m_notifier.m_mutex); }
        ~Lock() { pthread_mutex_unlock(&m_notifier.m_mutex); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Notifier& m_notifier;
    };

    // With a Lock held: delivers an app-store user event to the window of the latest drawing once
    // the dispatcher thread has delivered the queue, and queues a copy until then.
    void DispatchUserEvent(const char* text);

    // Before the windows are destroyed: the notifier forgets its window, and the queue and every
    // later user event are dropped instead of reaching a window that is gone.
    void WindowsClosing();

    // Entry of the detached thread that delivers the queued user events; returns 0 when done.
    static void* UserEventDispatcherThread(void* notifier);

private:
    void OnAppstorePlaneUpdate(ae::stagecraft::StageWindow* window);
    void OnGenericPlaneUpdate();

    const bool m_queuesUserEvents;
    int m_planeUpdates = 0;                            // output-plane updates seen so far
    ae::stagecraft::StageWindow* m_pWindow = nullptr;  // window of the latest output-plane update
    pthread_mutex_t m_mutex;                           // guards the fields below it and the count
    std::deque<std::string> m_pending;                 // user events waiting for a window
    bool m_dispatched = false;                         // the queue has been delivered
    bool m_closed = false;                             // the windows are gone
};

// The dispatcher thread's pauses: 3 s before it delivers, 1 s between looks for a window. In a
// file of its own, so that tests can link a pause they control.
void UserEventPause(unsigned int seconds);

#endif  // LAUNCHER_NOTIFIER_H
