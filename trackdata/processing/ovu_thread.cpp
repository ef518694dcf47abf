/*
 * Runs threadFun repeatedly on a worker thread until it answers false, then threadFinalize once on
 * that same thread. A finished run still counts as Running until join, so start fails before then.
 */
#include "trackdata/processing/ovu_thread.h"

OvuThread::OvuThread() : state(Idle), working(false), thread()
{
    pthread_mutex_init(&mutex, nullptr);
}

OvuThread::~OvuThread()
{
    // Derived classes join first; this only catches a run left behind.
    join();
    pthread_mutex_destroy(&mutex);
}

void* OvuThread::pThreadFun(void* object)
{
    auto* self = static_cast<OvuThread*>(object);
    while (self->state.load() == Running && self->threadFun())
    {
    }
    self->threadFinalize();
    self->working.store(false);
    return nullptr;
}

bool OvuThread::start()
{
    pthread_mutex_lock(&mutex);
    bool started = false;
    if (state.load() == Idle)
    {
        // Set before the thread exists, as its loop tests the state at once and would otherwise
        // end without a step.
        state.store(Running);
        working.store(true);
        started = pthread_create(&thread, nullptr, &OvuThread::pThreadFun, this) == 0;
        if (!started)
        {
            working.store(false);
            state.store(Idle);
        }
    }
    pthread_mutex_unlock(&mutex);
    return started;
}

bool OvuThread::join()
{
    pthread_mutex_lock(&mutex);
    bool joined = false;
    if (state.load() == Running)
    {
        // Waits for the run to end by itself, since the state changes only afterwards.
        joined = pthread_join(thread, nullptr) == 0;
        state.store(Idle);
    }
    pthread_mutex_unlock(&mutex);
    return joined;
}
