/*
 * Starts the caller's callable on a new thread in the constructor and waits for it in join(), at
 * the latest in the destructor. The callable is erased into call_ and arg_, which the platform's
 * trampoline reads through the object's address. The callable itself must outlive the join.
 */
#pragma once

// Runs one function on a second thread, natively and in the MinGW builds
// (std::thread is missing from the MinGW win32 thread model).

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace velmora_test {

class Thread {
public:
    template <typename Fn>
    explicit Thread(Fn& fn) : call_(&invoke<Fn>), arg_(&fn)
    {
#ifdef _WIN32
        handle_ = CreateThread(nullptr, 0, &trampoline, this, 0, nullptr);
#else
        pthread_create(&handle_, nullptr, &trampoline, this);
#endif
    }
    // The running thread holds this object's address, so the object must stay put.
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }
    void join()
    {
        // An explicit join() followed by the destructor must not wait on the same handle twice.
        if (joined_)
            return;
        joined_ = true;
#ifdef _WIN32
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
#else
        pthread_join(handle_, nullptr);
#endif
    }

private:
    template <typename Fn>
    static void invoke(void* fn)
    {
        (*static_cast<Fn*>(fn))();
    }
#ifdef _WIN32
    static DWORD WINAPI trampoline(LPVOID self)
    {
        Thread* t = static_cast<Thread*>(self);
        t->call_(t->arg_);
        return 0;
    }
    HANDLE handle_ = nullptr;
#else
    static void* trampoline(void* self)
    {
        Thread* t = static_cast<Thread*>(self);
        t->call_(t->arg_);
        return nullptr;
    }
    pthread_t handle_{};
#endif
    void (*call_)(void*);
    void* arg_;
    bool joined_ = false;
};

}  // namespace velmora_test
