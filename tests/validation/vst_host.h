/*
 * Turns a plug-in file into effects that C++ code can drive. Library finds the entry point and
 * create() calls it with hostCallback, which answers the plug-in's questions about the host; the
 * raw pointer that comes back goes to an Effect, which sends every request through the function
 * pointers in it and closes it at the end. Those pointers lead into the loaded library, so it must
 * stay open until its effects are closed. An effect should be checked with valid() and started
 * before it processes. Thread lets a test run a callable beside all this and joins it on
 * destruction.
 */
#pragma once

// A minimal VST 2.4 host for the validator: loads a plug-in library through
// the platform loader (dlopen or LoadLibrary), creates effects through the
// exported entry and wraps the calls a host makes. Builds for Linux and,
// with MinGW, for Windows x86-64 and x86 (run under Wine).

#include <cstdint>
#include <string>

#include "support/shared_library.h"
#include "vst/kit/aeffect.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace vst_host {

inline VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 48000;
    case audioMasterGetBlockSize:
        return 1024;
    default:
        return 0;
    }
}

class Library {
public:
    // Fails both when the library does not load and when it lacks the entry; entry_ is then null
    // and create() returns null.
    bool open(const std::string& path)
    {
        entry_ = lib_.open(path) ? reinterpret_cast<VstPluginMainProc>(lib_.symbol("VSTPluginMain")) : nullptr;
        return entry_ != nullptr;
    }
    void close()
    {
        lib_.close();
        entry_ = nullptr;
    }
    AEffect* create() const { return entry_ ? entry_(hostCallback) : nullptr; }
    void* native() const { return lib_.native(); }

private:
    SharedLibrary lib_;
    VstPluginMainProc entry_ = nullptr;
};

// One effect as a host drives it.
class Effect {
public:
    explicit Effect(AEffect* e) : e_(e) {}
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    ~Effect() { close(); }

    // The only method besides raw() and close() that tolerates a null effect; the others go
    // straight through the pointer.
    bool valid() const { return e_ && e_->magic == kEffectMagic; }
    AEffect* raw() const { return e_; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const
    {
        return e_->dispatcher(e_, opcode, index, value, ptr, opt);
    }
    void start(float rate, VstInt32 block) const
    {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    void setParameter(VstInt32 index, float value) const { e_->setParameter(e_, index, value); }
    float getParameter(VstInt32 index) const { return e_->getParameter(e_, index); }
    void process(float** in, float** out, VstInt32 frames) const { e_->processReplacing(e_, in, out, frames); }
    void process(double** in, double** out, VstInt32 frames) const { e_->processDoubleReplacing(e_, in, out, frames); }
    // The chunk bytes; false when the effect hands out none.
    bool getChunk(unsigned char (&bytes)[16], VstInt32 preset = 0) const
    {
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, preset, 0, &data);
        if (size != 16 || !data)
            return false;
        // The block belongs to the effect, so its bytes are copied out instead of keeping the
        // pointer.
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (int i = 0; i < 16; ++i)
            bytes[i] = p[i];
        return true;
    }
    void setChunk(const void* data, VstIntPtr size, VstInt32 preset = 0) const
    {
        dispatch(effSetChunk, preset, size, const_cast<void*>(data));
    }
    void close()
    {
        if (e_)
            e_->dispatcher(e_, effClose, 0, 0, nullptr, 0.0f);
        // The effect is gone after effClose. Clearing the pointer makes a second close, or the
        // destructor after an explicit close, do nothing.
        e_ = nullptr;
    }

private:
    AEffect* e_;
};

// Runs one function on a second thread (std::thread is missing from the
// MinGW win32 thread model).
class Thread {
public:
    // Keeps only the address of fn, so the callable must outlive the thread. The initialisers set
    // call_ and arg_ before the body starts the thread, which may read them at once.
    template <typename Fn>
    explicit Thread(Fn& fn) : call_(&invoke<Fn>), arg_(&fn)
    {
#ifdef _WIN32
        handle_ = CreateThread(nullptr, 0, &trampoline, this, 0, nullptr);
#else
        pthread_create(&handle_, nullptr, &trampoline, this);
#endif
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }
    void join()
    {
        if (joined_)
            return;
        // Set first so that the handle is waited for and released once, even when the destructor
        // follows an explicit join.
        joined_ = true;
#ifdef _WIN32
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
#else
        pthread_join(handle_, nullptr);
#endif
    }

private:
    // Restores the type that arg_ has lost, so one trampoline with the platform's signature can
    // run any callable.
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

}  // namespace vst_host
