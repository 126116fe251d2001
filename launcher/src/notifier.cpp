#include "notifier.h"

Notifier::Notifier()
{
    pthread_mutex_init(&m_mutex, nullptr);
}

Notifier::~Notifier() = default;

void Notifier::OnStageWindowRunEvent(ae::stagecraft::StageWindow*, Event) {}

// Output-plane updates are not acted on yet.
void Notifier::OnStageWindowPlaneEvent(
    ae::stagecraft::StageWindow*, Event, ae::stagecraft::Plane*, const ae::stagecraft::Rect&)
{
}

// User events are not delivered yet.
void Notifier::DispatchUserEvent(const char*) {}

void* Notifier::UserEventDispatcherThread(void*)
{
    return nullptr;
}
