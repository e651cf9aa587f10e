#include "core/EventHub.h"

EventHub& EventHub::shared()
{
    static EventHub* hub = new EventHub; // lives for the whole process
    return *hub;
}
