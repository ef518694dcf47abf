#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Base of an object that works on a thread of its own: the thread calls
// threadFun() while it returns true, then threadFinalize().
class OvuThread
{
public:
    enum State : int32_t
    {
        Idle = 0,
        Running = 2
    };

    OvuThread();
    virtual ~OvuThread();
    OvuThread(const OvuThread&) = delete;
    OvuThread& operator=(const OvuThread&) = delete;

    virtual bool threadFun() = 0;
    virtual void threadFinalize() = 0;

    // Starts the thread when idle; false when it was not idle or could not
    // be started.
    bool start();
    // Waits for the thread and makes the object idle; false when it was not
    // running or the wait failed.
    bool join();

    int32_t getState() const { return state.load(); }
    // True from start() until threadFinalize() has returned.
    bool isWorking() const { return working.load(); }

private:
    static void* pThreadFun(void* object);

    std::atomic<int32_t> state;
    std::atomic<bool> working;
    pthread_t thread;
    pthread_mutex_t mutex;
};
