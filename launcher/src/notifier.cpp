/*
 * Turns the stage windows' output-plane updates into device steps, and holds the application
 * store's user events back until a window can take them. Both plane handlers count updates under
 * the notifier's mutex. The app-store path remembers the latest window. On the first update it
 * starts a detached dispatcher thread and switches to the on-screen display, and on the fourth it
 * turns the loading icon off. The generic path does the switch and the icon message together on
 * the first update. The thread delivers what DispatchUserEvent queued and sets m_dispatched, after
 * which events go straight to the window. WindowsClosing sets m_closed, which ends the thread's
 * wait and makes later events drop.
 */
#include "notifier.h"

#include <cstring>

#include "HOA_Api.h"
#include "console.h"
#include "launcher.h"

using ae::stagecraft::Plane;
using ae::stagecraft::Rect;
using ae::stagecraft::StageWindow;

namespace {

// The number the app-store launcher logs when its dispatcher thread has started.
const int kDispatcherStartedNumber = 150;  // frozen: the device logs this fixed number

// The app-store launcher's dispatcher thread traces its steps with this line.
void Trace(const char* step, int number)
{
    Log("[Appstore_launcher]  %s %d\n\n", step, number);
}

}  // namespace

Notifier::Notifier(bool queuesUserEvents) : m_queuesUserEvents(queuesUserEvents)
{
    pthread_mutex_init(&m_mutex, nullptr);
}

Notifier::~Notifier() = default;

void Notifier::OnStageWindowRunEvent(StageWindow*, Event) {}

void Notifier::OnStageWindowPlaneEvent(StageWindow* pStageWindow, Event event, Plane*, const Rect&)
{
    // Run events and plane events of other kinds leave the update count untouched.
    if (event != kOnOutputPlaneUpdate)
        return;
    if (m_queuesUserEvents)
        OnAppstorePlaneUpdate(pStageWindow);
    else
        OnGenericPlaneUpdate();
}

void Notifier::OnAppstorePlaneUpdate(StageWindow* window)
{
    int updates;
    {
        Lock lock(*this);
        // Incrementing and reading under the lock gives each update its own number, so only one
        // update sees 1 and starts the thread.
        updates = ++m_planeUpdates;
        // Once WindowsClosing has run, a late update cannot hand the dispatcher thread a window
        // again.
        if (!m_closed)
            m_pWindow = window;
        if (updates == 1) {
            pthread_t thread;
            // The thread gets this notifier's address and is detached, never joined, so the
            // notifier has to outlive it.
            if (pthread_create(&thread, nullptr, &Notifier::UserEventDispatcherThread, this) == 0) {
                Log("[Appstore_Launcher] %s %d\n\n", "OnStageWindowPlaneEvent", kDispatcherStartedNumber);
                pthread_detach(thread);
            } else {
                Log("\nFailed to create user event dispatcher thread\n\n\n");
            }
            HOA_CTRL_SwitchToOSD(0, 0);
        }
    }
    // The count as this update left it: the message goes out once, whatever comes after.
    if (updates == 4) {
        HOA_CTRL_SendMessage(HOA_CTRL_MSG_HOST_LOADINGICON_OFF, 0);
        Log("\n HOA_CTRL_SendMessage : HOA_CTRL_MSG_HOST_LOADINGICON_OFF \n");
    }
}

void Notifier::OnGenericPlaneUpdate()
{
    int updates;
    {
        Lock lock(*this);
        updates = ++m_planeUpdates;
    }
    // Later updates only count; the OSD switch and the icon message go out on the first one.
    if (updates != 1)
        return;
    Log("Notifier::OnStageWindowPlaneEvent OutputPlaneUpdated!!!");
    HOA_CTRL_SwitchToOSD(0, 0);
    HOA_CTRL_SendMessage(HOA_CTRL_MSG_HOST_LOADINGICON_OFF, 0);
}

void Notifier::DispatchUserEvent(const char* text)
{
    int length = static_cast<int>(std::strlen(text));
    // There are three outcomes: dropped after WindowsClosing, sent at once after the thread has
    // delivered the queue, or else copied into m_pending, which the thread delivers in arrival
    // order.
    if (m_closed) {
        Log("[Appstore_launcher]  user event dropped, the windows are gone [%s %d]\n\n", text, length);
    } else if (m_dispatched) {
        Log("[Appstore_launcher] ***1  %s %d]\n\n", text, length);  // frozen: as the device logs it
        m_pWindow->DispatchEvent(g_pTovanTVAppsEvent, text);
    } else {
        Log("[Appstore_launcher] ***2 [%s %d]\n\n", text, length);
        // push_back copies the text into a std::string, so the caller's buffer need not outlive
        // the call.
        m_pending.push_back(text);
    }
}

void Notifier::WindowsClosing()
{
    Lock lock(*this);
    // The flag lets the thread's wait loop end without a window; together with the cleared window
    // and queue, nothing more is delivered.
    m_closed = true;
    m_pWindow = nullptr;
    m_pending.clear();
}

void* Notifier::UserEventDispatcherThread(void* notifier)
{
    auto* self = static_cast<Notifier*>(notifier);
    // The 3 s pause always comes before the first look for a window.
    UserEventPause(3);
    Trace("UserEventDispatcherThread paused", 1);

    pthread_mutex_lock(&self->m_mutex);
    // The mutex is released around each 1 s pause so that plane updates and WindowsClosing can set
    // the window or the flag in between.
    while (self->m_pWindow == nullptr && !self->m_closed) {
        pthread_mutex_unlock(&self->m_mutex);
        Trace("UserEventDispatcherThread no window yet", 2);
        UserEventPause(1);
        pthread_mutex_lock(&self->m_mutex);
    }
    // Delivery and setting m_dispatched happen in one locked section, so an event sent under a
    // Lock cannot overtake the queued ones.
    if (!self->m_closed) {
        Trace("UserEventDispatcherThread dispatch", 3);
        for (const std::string& event : self->m_pending) {
            Log("event : %s\n", event.c_str());
            self->m_pWindow->DispatchEvent(g_pTovanTVAppsEvent, event.c_str());
        }
        self->m_dispatched = true;
    }
    // The queue is cleared in both outcomes, so a closed notifier also lets go of what was
    // waiting.
    self->m_pending.clear();
    pthread_mutex_unlock(&self->m_mutex);
    Trace("UserEventDispatcherThread end", 4);
    return nullptr;
}
