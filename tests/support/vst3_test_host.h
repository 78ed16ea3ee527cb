/*
 * Drives a VST 3 plug-in from loading to teardown. Module opens the library and holds its factory,
 * Effect uses that factory to make the component, processor and controller, and Ref gives back the
 * references they hold. A test builds a Module, then an Effect on it, calls start before process,
 * and hands in automation through ParameterChanges and state through ByteStream, which can cut
 * transfers short or make them fail. Apart from HostMessage, the host-side objects ignore
 * reference counts, so the test must keep them alive while the plug-in may use them. Effects must
 * go before their Module, whose destructor unloads the code they call.
 */
#pragma once

// The tests' VST 3 host: loads a .vst3 bundle's binary through the
// platform's loader, enters the module through its exported entry
// (ModuleEntry on Linux, InitDll on Windows), creates the classes through
// GetPluginFactory and makes the calls a host makes. The host-side objects
// (parameter changes, byte streams) are our own, on the SDK's interface
// headers only, so nothing of the SDK's implementation runs on the host
// side. Builds natively and with MinGW. Header-only.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "support/shared_library.h"

namespace vst3_test {

using namespace Steinberg;

// A host object on the stack: reference counts do nothing, queries answer
// the one interface it implements.
#define VST3_TEST_HOST_OBJECT(Interface)                                          \
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override        \
    {                                                                             \
        if (FUnknownPrivate::iidEqual(iid, Interface##_iid) ||                    \
            FUnknownPrivate::iidEqual(iid, FUnknown##_iid)) {                     \
            *obj = static_cast<Interface*>(this);                                 \
            return kResultOk;                                                     \
        }                                                                         \
        *obj = nullptr;                                                           \
        return kNoInterface;                                                      \
    }                                                                             \
    uint32 PLUGIN_API addRef() override { return 1; }                             \
    uint32 PLUGIN_API release() override { return 1; }

// ---------------------------------------------------------------- host side

class ParameterQueue : public Vst::IParamValueQueue {
public:
    explicit ParameterQueue(Vst::ParamID id) : id_(id) {}
    VST3_TEST_HOST_OBJECT(Vst::IParamValueQueue)
    Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points_.size()); }
    // An index outside the stored points fails and leaves offset and value as they were.
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points_[static_cast<std::size_t>(index)].offset;
        value = points_[static_cast<std::size_t>(index)].value;
        return kResultTrue;
    }
    // Points are appended, not sorted: adding offset 64 and then 0 hands the plug-in 64 first. The
    // standard expects rising offsets, so callers add them in that order unless a test wants
    // otherwise.
    tresult PLUGIN_API addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        // Taken before the push, so the count is the new point's own place: 0 for the first, 1 for
        // the second.
        index = getPointCount();
        points_.push_back({offset, value});
        return kResultTrue;
    }

private:
    struct Point {
        int32 offset;
        Vst::ParamValue value;
    };
    Vst::ParamID id_;
    std::vector<Point> points_;
};

// One block's changes: a queue per parameter, points in the order added.
class ParameterChanges : public Vst::IParameterChanges {
public:
    VST3_TEST_HOST_OBJECT(Vst::IParameterChanges)
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues_.size()); }
    // The queue stays owned by this object; an index out of range gives null.
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues_[static_cast<std::size_t>(index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
    {
        // An id that already has a queue gets that one back, which keeps one queue per parameter.
        // Adding ids 7, 9 and 7 makes two queues and answers indices 0, 1 and 0.
        for (std::size_t i = 0; i < queues_.size(); ++i)
            if (queues_[i].getParameterId() == id) {
                index = static_cast<int32>(i);
                return &queues_[i];
            }
        index = getParameterCount();
        // A new queue may make the vector move the others, so a pointer returned earlier holds
        // only until the next new id is added.
        queues_.emplace_back(id);
        return &queues_.back();
    }
    void add(Vst::ParamID id, int32 offset, double value)
    {
        int32 index = 0;
        // The queue pointer is used at once, before another id can move the queues. index first
        // receives the queue's place and then the point's; neither is needed afterwards.
        addParameterData(id, index)->addPoint(offset, value, index);
    }
    bool empty() const { return queues_.empty(); }

private:
    std::vector<ParameterQueue> queues_;
};

// A byte stream that reads and writes at most `step` bytes a call and, when
// `failAt` is set, fails once that many bytes have gone through.
class ByteStream : public IBStream {
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<unsigned char> bytes, int32 step = 1 << 20) : bytes_(std::move(bytes)), step_(step) {}
    VST3_TEST_HOST_OBJECT(IBStream)

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Cleared first, so that a failing call reports 0 bytes.
        if (numBytesRead)
            *numBytesRead = 0;
        // For reads the limit is measured against the read position, so seeking back below it lets
        // reads succeed again.
        if (numBytes < 0 || at_ >= failAt_)
            return kResultFalse;
        std::size_t n = static_cast<std::size_t>(std::min(numBytes, step_));
        // The smallest of the request, the step, the bytes left and the distance to the limit
        // wins. The inner min keeps the subtraction from wrapping when a seek went past the end:
        // at 12 of 10 bytes it gives 10 - 10 = 0.
        n = std::min({n, bytes_.size() - std::min(at_, bytes_.size()), failAt_ - at_});
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(n);
        // The end of the data is no error here: the call succeeds with 0 bytes, so a reader has to
        // look at the count.
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytesWritten)
            *numBytesWritten = 0;
        // For writes the limit is measured against all bytes stored, including those given to the
        // constructor.
        if (numBytes < 0 || bytes_.size() >= failAt_)
            return kResultFalse;
        // With a step of 4 and a limit of 6, repeated writes of 5 bytes store 4, then 2, and then
        // fail.
        const std::size_t n = std::min({static_cast<std::size_t>(std::min(numBytes, step_)), failAt_ - bytes_.size()});
        const unsigned char* in = static_cast<const unsigned char*>(buffer);
        // Bytes go to the end whatever the position, and at_ stays put, so a freshly filled stream
        // can be read from its start without a seek.
        bytes_.insert(bytes_.end(), in, in + n);
        if (numBytesWritten)
            *numBytesWritten = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        int64 base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? static_cast<int64>(at_) : static_cast<int64>(bytes_.size()));
        // A target before the start is refused and the position kept. One past the end is
        // accepted, and reads there return 0 bytes.
        if (base + pos < 0)
            return kResultFalse;
        at_ = static_cast<std::size_t>(base + pos);
        if (result)
            *result = static_cast<int64>(at_);
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos)
            *pos = static_cast<int64>(at_);
        return kResultOk;
    }

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::size_t position() const { return at_; }
    // Applies to reads and writes alike, from the next call on.
    void setStep(int32 step) { step_ = step; }
    void failAfter(std::size_t bytes) { failAt_ = bytes; }

private:
    std::vector<unsigned char> bytes_;
    // 1 << 20 is 1048576 bytes: a larger single transfer is done only in part, even with the
    // default.
    int32 step_ = 1 << 20;
    std::size_t at_ = 0;
    // The largest std::size_t, which means no limit until failAfter sets one.
    std::size_t failAt_ = static_cast<std::size_t>(-1);
};

// The host's side of a controller's edits: every gesture, value and restart
// request, in the order they came.
class ComponentHandler : public Vst::IComponentHandler {
public:
    VST3_TEST_HOST_OBJECT(Vst::IComponentHandler)
    struct Call {
        char kind;  // 'b' beginEdit, 'p' performEdit, 'e' endEdit
        Vst::ParamID id;
        Vst::ParamValue value;
        // Values are compared exactly, without a tolerance. beginEdit and endEdit are recorded
        // with 0.0, so an expected gesture must carry 0.0 as well.
        bool operator==(const Call& other) const
        {
            return kind == other.kind && id == other.id && value == other.value;
        }
    };
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return record('b', id, 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override { return record('p', id, value); }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return record('e', id, 0.0); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        // Restart flags have a list of their own, so their order relative to the edits in calls is
        // not kept.
        restarts.push_back(flags);
        return kResultOk;
    }

    std::vector<Call> calls;
    std::vector<int32> restarts;

private:
    tresult record(char kind, Vst::ParamID id, Vst::ParamValue value)
    {
        calls.push_back({kind, id, value});
        return kResultOk;
    }
};

// A host application that makes the message objects a component and its
// controller talk through (integer and float attributes: what our plug-in
// sends). Messages are counted objects: the plug-in releases them.
class HostMessage final : public Vst::IMessage, public Vst::IAttributeList {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IMessage_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid)) {
            // The caller receives a counted reference of its own and must release it. The
            // attribute list is not answered here; it is reached through getAttributes.
            addRef();
            *obj = static_cast<Vst::IMessage*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++references_; }
    uint32 PLUGIN_API release() override
    {
        // The count is copied first because the member is gone once the object has deleted itself.
        const uint32 left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    // The pointer stays good until the id is set again or the message is deleted.
    FIDString PLUGIN_API getMessageID() override { return id_.c_str(); }
    void PLUGIN_API setMessageID(FIDString id) override { id_ = id ? id : ""; }
    // The message is its own attribute list. No reference is added, so the caller must not release
    // the result separately.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    // Integers and floats live in separate lists: one id can hold both, and a value set as an
    // integer is not found by getFloat.
    tresult PLUGIN_API setInt(AttrID id, int64 value) override { return set(ints_, id, value); }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override { return get(ints_, id, value); }
    tresult PLUGIN_API setFloat(AttrID id, double value) override { return set(floats_, id, value); }
    tresult PLUGIN_API getFloat(AttrID id, double& value) override { return get(floats_, id, value); }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString(AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    template <typename Value>
    static tresult set(std::vector<std::pair<std::string, Value>>& entries, AttrID id, Value value)
    {
        if (!id)
            return kInvalidArgument;
        // Setting an id again replaces its value, so an id appears at most once in a list.
        for (auto& entry : entries)
            if (entry.first == id) {
                entry.second = value;
                return kResultOk;
            }
        entries.push_back({id, value});
        return kResultOk;
    }
    template <typename Value>
    static tresult get(const std::vector<std::pair<std::string, Value>>& entries, AttrID id, Value& value)
    {
        // A null or unknown id fails and leaves value as it was.
        for (const auto& entry : entries)
            if (id && entry.first == id) {
                value = entry.second;
                return kResultOk;
            }
        return kResultFalse;
    }

    // Starts at 1: whoever creates the message holds the first reference, and matching releases
    // delete it.
    uint32 references_ = 1;
    std::string id_;
    std::vector<std::pair<std::string, int64>> ints_;
    std::vector<std::pair<std::string, double>> floats_;
};

// Passed to the plug-in's initialize calls. Its reference counts do nothing, so it has to outlive
// every Effect built with it.
class HostApplication : public Vst::IHostApplication {
public:
    VST3_TEST_HOST_OBJECT(Vst::IHostApplication)
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char* text = "velmora vst3 test host";
        for (std::size_t i = 0; i < 128; ++i) {
            // The character is stored before the test for zero, so the terminator is copied too:
            // this text has 22 characters and name[22] becomes 0.
            name[i] = static_cast<Vst::TChar>(text[i]);
            if (!text[i])
                break;
        }
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
    {
        // Only messages can be made. The new one already has a count of 1, which passes to the
        // caller.
        if (FUnknownPrivate::iidEqual(cid, Vst::IMessage_iid) && FUnknownPrivate::iidEqual(iid, Vst::IMessage_iid)) {
            *obj = static_cast<Vst::IMessage*>(new HostMessage);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
};

// UTF-16 text of the SDK's strings as ASCII ('?' for anything else).
inline std::string asciiOf(const Vst::TChar* text)
{
    std::string out;
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    // A null text gives an empty string.
    for (std::size_t i = 0; text && text[i] != 0; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// ---------------------------------------------------------------- plug-in side

// The binary inside a bundle, for this build's platform.
inline std::string bundleBinary(const std::string& bundle)
{
#if defined(_WIN32)
    std::string path = bundle + "\\Contents\\x86_64-win\\Velmora4.vst3";
#elif defined(__aarch64__)
    std::string path = bundle + "/Contents/aarch64-linux/Velmora4.so";
#else
    // Every target that is neither Windows nor 64-bit ARM ends up with this path.
    std::string path = bundle + "/Contents/x86_64-linux/Velmora4.so";
#endif
    return path;
}

// A loaded module, entered and left as hosts do.
class Module {
public:
    explicit Module(const std::string& bundle)
    {
        // On failure the factory stays null, so loaded() is false and error() holds the loader's
        // message.
        if (!library_.open(bundleBinary(bundle)))
            return;
#if defined(_WIN32)
        using Entry = bool (*)();
        entered_ = call<Entry>("InitDll");
#else
        using Entry = bool (*)(void*);
        Entry entry = symbol<Entry>("ModuleEntry");
        // The Linux entry takes the library's own handle. A missing entry counts as a failed one.
        entered_ = entry && entry(library_.native());
#endif
        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        GetFactory get = symbol<GetFactory>("GetPluginFactory");
        // The factory is asked for only after the entry has succeeded, since the module must be
        // set up before its classes are used.
        factory_ = entered_ && get ? get() : nullptr;
    }
    // A copy would release the factory and leave the module twice.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    // Teardown mirrors the constructor: the factory is released, then the module is left, and
    // library_ unloads the code after this body has ended. Plug-in objects still alive at that
    // point would call into unloaded code.
    ~Module()
    {
        if (factory_)
            factory_->release();
        factory_ = nullptr;
        // The exit function is paired with a successful entry, so it is not called after a failed
        // one.
        if (entered_) {
#if defined(_WIN32)
            call<bool (*)()>("ExitDll");
#else
            call<bool (*)()>("ModuleExit");
#endif
        }
    }

    bool loaded() const { return factory_ != nullptr; }
    // Covers loading only; it stays empty when the library opened but its entry or factory failed.
    const std::string& error() const { return library_.error(); }
    void* native() const { return library_.native(); }
    IPluginFactory* factory() const { return factory_; }

    template <typename Proc>
    Proc symbol(const char* name) const
    {
        Proc proc = nullptr;
        void* address = library_.symbol(name);
        // Copies the address bytes instead of casting, as C++ does not guarantee a cast from an
        // object pointer to a function pointer. A missing symbol gives null.
        std::memcpy(&proc, &address, sizeof proc);
        return proc;
    }

    // A new instance of the class, as the interface asked for, or null.
    template <typename Interface>
    Interface* create(const TUID cid, const TUID iid) const
    {
        void* object = nullptr;
        // The ids are passed as raw 16-byte values, not as text; the casts only fit the factory's
        // parameter type.
        if (!factory_ || factory_->createInstance(reinterpret_cast<FIDString>(cid), reinterpret_cast<FIDString>(iid),
                                                  &object) != kResultOk)
            return nullptr;
        // Interface must be the type that iid names, because nothing checks a cast from void*. The
        // caller owns the one reference that comes with the object.
        return static_cast<Interface*>(object);
    }

private:
    template <typename Proc>
    bool call(const char* name) const
    {
        Proc proc = symbol<Proc>(name);
        return proc && proc();
    }

    SharedLibrary library_;
    bool entered_ = false;
    IPluginFactory* factory_ = nullptr;
};

// A released-at-end reference to a plug-in object.
template <typename Interface>
class Ref {
public:
    // Takes over a reference the caller already holds and adds none, which suits results of create
    // and queryInterface.
    explicit Ref(Interface* object = nullptr) : object_(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept
    {
        // Without this test, moving an object onto itself would release it and then lose it.
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    ~Ref() { reset(); }
    void reset()
    {
        if (object_)
            object_->release();
        object_ = nullptr;
    }
    Interface* operator->() const { return object_; }
    Interface* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface* object_;
};

// A successful queryInterface has already added the reference that the returned Ref takes over. A
// null object or a refused interface gives an empty Ref.
template <typename Interface>
Ref<Interface> query(FUnknown* object, const TUID iid)
{
    void* out = nullptr;
    if (!object || object->queryInterface(iid, &out) != kResultOk)
        return Ref<Interface>();
    return Ref<Interface>(static_cast<Interface*>(out));
}

// One effect as a host drives it: the component, its processor interface
// and (on request) its controller. Given a host application, both are
// initialised with it and connected to each other, as hosts connect them.
class Effect {
public:
    Effect(const Module& module, const TUID cid, Vst::IHostApplication* host = nullptr)
        : component_(module.create<Vst::IComponent>(cid, Vst::IComponent_iid))
    {
        // After this return processor_ is empty, so valid() is false and the other calls must not
        // be made.
        if (!component_ || component_->initialize(host) != kResultOk)
            return;
        processor_ = query<Vst::IAudioProcessor>(component_.get(), Vst::IAudioProcessor_iid);
        TUID controllerId;
        // The controller is made whenever the component names a class for it; the host argument
        // only decides whether the two get connected.
        if (component_->getControllerClassId(controllerId) == kResultOk) {
            controller_ = Ref<Vst::IEditController>(module.create<Vst::IEditController>(controllerId,
                                                                                        Vst::IEditController_iid));
            // A controller that fails to initialise is dropped, and the effect remains usable
            // without it.
            if (controller_ && controller_->initialize(host) != kResultOk)
                controller_ = Ref<Vst::IEditController>();
        }
        if (host && controller_) {
            componentPoint_ = query<Vst::IConnectionPoint>(component_.get(), Vst::IConnectionPoint_iid);
            controllerPoint_ = query<Vst::IConnectionPoint>(controller_.get(), Vst::IConnectionPoint_iid);
            // Connected only when both sides have the interface, and then in both directions, so
            // that either can send messages to the other.
            if (componentPoint_ && controllerPoint_) {
                componentPoint_->connect(controllerPoint_.get());
                controllerPoint_->connect(componentPoint_.get());
            }
        }
    }
    // Undoes the constructor and start in reverse: processing stops, the two sides are
    // disconnected, and the controller ends before the component.
    ~Effect()
    {
        if (active_)
            deactivate();
        if (componentPoint_ && controllerPoint_) {
            componentPoint_->disconnect(controllerPoint_.get());
            controllerPoint_->disconnect(componentPoint_.get());
        }
        if (controller_)
            controller_->terminate();
        if (component_)
            component_->terminate();
    }

    // The controller is not required, so callers check controller() for null themselves.
    bool valid() const { return component_ && processor_; }
    Vst::IComponent* component() const { return component_.get(); }
    Vst::IAudioProcessor* processor() const { return processor_.get(); }
    Vst::IEditController* controller() const { return controller_.get(); }

    // Setup, activation and processing on, as hosts start an effect.
    bool start(double rate, int32 sampleSize, int32 maxBlock = 4096)
    {
        // The standard allows setup only while the component is inactive, so a new rate or sample
        // size needs deactivate() first.
        Vst::ProcessSetup setup{Vst::kRealtime, sampleSize, maxBlock, rate};
        if (processor_->setupProcessing(setup) != kResultOk)
            return false;
        // Remembered apart from the return value: if only setProcessing fails, start returns false
        // but the destructor still deactivates the component.
        active_ = component_->setActive(true) == kResultOk;
        const tresult processing = processor_->setProcessing(true);
        // Not implementing setProcessing is accepted, as the interface lets a processor do without
        // it.
        return active_ && (processing == kResultOk || processing == kNotImplemented);
    }
    void deactivate()
    {
        processor_->setProcessing(false);
        component_->setActive(false);
        active_ = false;
    }

    // One call over a block; in place when outputs are the inputs.
    template <typename Sample>
    tresult process(Sample* const* inputs, Sample* const* outputs, int32 channels, int32 frames,
                    Vst::IParameterChanges* changes = nullptr)
    {
        Vst::AudioBusBuffers in{};
        Vst::AudioBusBuffers out{};
        in.numChannels = channels;
        out.numChannels = channels;
        setChannels(in, const_cast<Sample**>(inputs));
        setChannels(out, const_cast<Sample**>(outputs));
        // Zeroed, so fields not set below, such as events, context and output parameter changes,
        // reach the plug-in as null.
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        // Chosen from the buffer type: float gives 32-bit and double 64-bit samples. It should
        // match the sampleSize passed to start.
        data.symbolicSampleSize = sizeof(Sample) == sizeof(float) ? Vst::kSample32 : Vst::kSample64;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        return processor_->process(data);
    }
    // A call without buffers: a parameter flush.
    tresult flush(Vst::IParameterChanges* changes)
    {
        // Zeroing leaves 0 samples and 0 buses with null buffers, so only the parameter changes
        // carry anything.
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.inputParameterChanges = changes;
        return processor_->process(data);
    }

    std::vector<unsigned char> saveState() const
    {
        ByteStream stream;
        // A failed save returns an empty vector, the same as a component that wrote nothing.
        if (component_->getState(&stream) != kResultOk)
            return {};
        return stream.bytes();
    }

private:
    // Overloads let process pick the right member of the buffer union from the sample type.
    static void setChannels(Vst::AudioBusBuffers& bus, float** channels) { bus.channelBuffers32 = channels; }
    static void setChannels(Vst::AudioBusBuffers& bus, double** channels) { bus.channelBuffers64 = channels; }

    // Members are destroyed in reverse order, so the interfaces queried from the component are
    // released before this reference to it.
    Ref<Vst::IComponent> component_;
    Ref<Vst::IAudioProcessor> processor_;
    Ref<Vst::IEditController> controller_;
    Ref<Vst::IConnectionPoint> componentPoint_;
    Ref<Vst::IConnectionPoint> controllerPoint_;
    bool active_ = false;
};

}  // namespace vst3_test
