/*
 * Sits between a VST 3 host and the embedded editor, passing size, scale, open and close calls
 * down, and edits, resize requests and readings back. The host gives the frame first and attaches
 * afterwards, because on Linux the run loop is obtained from that frame. From then on timer ticks
 * and window events both end in the editor's idle call, after which the timer interval is
 * adjusted. Parameter values are not stored here: reads and edits go to the controller, while
 * peaks come from the shared level record through a cursor this view owns.
 */
#include "editor_view.h"

#include <cstring>

#include "controller.h"
#include "plugin/console_registry.h"
#include "product/product.h"

namespace velmora {
namespace vst3 {

using namespace Steinberg;

namespace {

#if defined(_WIN32)
const FIDString kPlatformType = kPlatformTypeHWND;
#else
const FIDString kPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

// Unique per plug-in binary, so our other binaries in the same host keep
// their window classes apart.
constexpr const char* kWindowClass = "larkspire.Velmora4.vst3";

}  // namespace

// The cursor starts at the record's present write position, so a newly made view doesn't show
// peaks from before it existed. It tests the member levels_, which is declared earlier and so
// already holds the moved pointer. Without a record the cursor stays 0 and readPeaks never uses
// it.
EditorView::EditorView(Controller& controller, editor::Layout layout, std::shared_ptr<SignalLevels> levels)
    : controller_(&controller), levels_(std::move(levels)), levelsCursor_(levels_ ? levels_->written() : 0),
      editor_(layout, *this, kWindowClass)
{
}

// Does the same teardown as removed(), for a view released while still attached. After an earlier
// removed() the run loop pointer is already null, so nothing is unregistered twice.
EditorView::~EditorView()
{
    stopRunLoop();
    editor_.close();
}

tresult PLUGIN_API EditorView::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    if (FUnknownPrivate::iidEqual(iid, meterReadoutIid())) {
        // The caller receives its own reference, taken by hand here because the ID comes from a
        // function and not from the interface's iid member that the macro branches use.
        addRef();
        *obj = static_cast<IMeterReadout*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, consoleReadoutIid())) {
        addRef();
        *obj = static_cast<IConsoleReadout*>(this);
        return kResultOk;
    }
#if !defined(_WIN32)
    QUERY_INTERFACE(iid, obj, Linux::IEventHandler::iid, Linux::IEventHandler)
    QUERY_INTERFACE(iid, obj, Linux::ITimerHandler::iid, Linux::ITimerHandler)
#endif
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API EditorView::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API EditorView::attached(void* parent, FIDString type)
{
    if (!parent || isPlatformTypeSupported(type) != kResultTrue)
        return kInvalidArgument;
    // A second attach is refused while the window is open, which keeps the timer and the handler
    // from being registered twice.
    if (editor_.isOpen())
        return kResultFalse;
#if defined(_WIN32)
    return editor_.open(reinterpret_cast<std::uintptr_t>(parent), editor_.scale()) ? kResultOk : kResultFalse;
#else
    // Without the host's run loop nothing would draw the window.
    FUnknownPtr<Linux::IRunLoop> loop(frame_);
    // With no frame set, the loop is null and the test stops before a window is opened.
    if (!loop || !editor_.open(reinterpret_cast<std::uintptr_t>(parent), editor_.scale()))
        return kResultFalse;
    runLoop_ = loop;
    timerInterval_ = editor_.wantedIntervalMs();
    timerRegistered_ = runLoop_->registerTimer(this, static_cast<Linux::TimerInterval>(timerInterval_)) == kResultOk;
    const int fd = editor_.eventFd();
    handlerRegistered_ = fd >= 0 && runLoop_->registerEventHandler(this, fd) == kResultOk;
    // Either registration is enough, since both callbacks run the same idle work. Only when both
    // fail is the window closed again and the attach refused.
    if (!timerRegistered_ && !handlerRegistered_) {
        stopRunLoop();
        editor_.close();
        return kResultFalse;
    }
    return kResultOk;
#endif
}

tresult PLUGIN_API EditorView::removed()
{
    stopRunLoop();
    editor_.close();
    return kResultOk;
}

// Must run before the editor closes, because the run loop holds a pointer to this view and a
// descriptor that came from the editor. Only what was registered is unregistered, and the cleared
// state makes a repeated call harmless.
void EditorView::stopRunLoop()
{
#if !defined(_WIN32)
    if (runLoop_) {
        if (timerRegistered_)
            runLoop_->unregisterTimer(this);
        if (handlerRegistered_)
            runLoop_->unregisterEventHandler(this);
    }
    timerRegistered_ = false;
    handlerRegistered_ = false;
    runLoop_ = nullptr;
#endif
}

// The host's wheel and keys are not the editor's: it takes wheel and keys
// through its own window while it has the pointer or the focus.
tresult PLUGIN_API EditorView::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API EditorView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API EditorView::onKeyUp(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API EditorView::onFocus(TBool) { return kResultOk; }

ViewRect EditorView::currentRect() const
{
    int width = 0, height = 0;
    editor_.size(width, height);
    return ViewRect(0, 0, width, height);
}

tresult PLUGIN_API EditorView::getSize(ViewRect* size)
{
    if (!size)
        return kInvalidArgument;
    *size = currentRect();
    return kResultOk;
}

tresult PLUGIN_API EditorView::onSize(ViewRect* newSize)
{
    if (!newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kInvalidArgument;
    return editor_.setSize(newSize->getWidth(), newSize->getHeight()) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API EditorView::setFrame(IPlugFrame* frame)
{
    frame_ = frame;
    return kResultOk;
}

tresult PLUGIN_API EditorView::canResize() { return kResultTrue; }

tresult PLUGIN_API EditorView::checkSizeConstraint(ViewRect* rect)
{
    if (!rect)
        return kInvalidArgument;
    int width = rect->getWidth(), height = rect->getHeight();
    // Width and height are adjusted in place, then the rectangle is rebuilt from its left and top
    // corner. With left at 100 and a constrained width of 800, right becomes 900.
    editor::Editor::constrainSize(editor_.scale(), width, height);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
}

// The size follows the scale; an attached view asks its frame for the new
// size.
tresult PLUGIN_API EditorView::setContentScaleFactor(ScaleFactor factor)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative factors;
    // exactly 16 is still accepted.
    if (!(factor > 0.0f) || factor > 16.0f)
        return kInvalidArgument;
    const ViewRect before = currentRect();
    editor_.setScale(factor);
    ViewRect after = currentRect();
    // Before the window opens no resize is requested: the new scale is kept by the editor, and
    // attached() passes it on when opening.
    if (editor_.isOpen() && frame_ && (after.getWidth() != before.getWidth() || after.getHeight() != before.getHeight()))
        frame_->resizeView(this, &after);
    return kResultTrue;
}

#if !defined(_WIN32)
void PLUGIN_API EditorView::onFDIsSet(Linux::FileDescriptor)
{
    editor_.idle();
    followEditorInterval();
}

void PLUGIN_API EditorView::onTimer()
{
    editor_.idle();
    followEditorInterval();
}

// The run loop's timer at the interval the editor wants now (slow while
// nothing moves): registered again when it changes, or kept if the run
// loop refuses.
void EditorView::followEditorInterval()
{
    const int wanted = editor_.wantedIntervalMs();
    if (!runLoop_ || !timerRegistered_ || wanted == timerInterval_)
        return;
    runLoop_->unregisterTimer(this);
    // Tries the wanted interval first, then the old one. Going from 16 to 100, a refused 100 leads
    // to another registration at 16, and timerInterval_ records whichever was accepted.
    for (const int interval : {wanted, timerInterval_})
        if (runLoop_->registerTimer(this, static_cast<Linux::TimerInterval>(interval)) == kResultOk) {
            timerInterval_ = interval;
            return;
        }
    timerRegistered_ = false;
}
#endif

// Control numbers are the parameter IDs of the controls.
bool EditorView::isControl(int control) const
{
    return control >= 0 && control < static_cast<int>(product::kControlCount);
}

float EditorView::controlValue(int control) const
{
    return isControl(control) ? static_cast<float>(controller_->getParamNormalized(static_cast<Vst::ParamID>(control)))
                              : 0.0f;
}

void EditorView::beginGesture(int control)
{
    if (isControl(control))
        controller_->beginEdit(static_cast<Vst::ParamID>(control));
}

void EditorView::performEdit(int control, float value)
{
    if (!isControl(control))
        return;
    const auto id = static_cast<Vst::ParamID>(control);
    // The controller takes the value first and is then read back, so the host is told what the
    // controller actually holds, even if that differs from the value the editor passed.
    controller_->setParamNormalized(id, value);
    controller_->performEdit(id, controller_->getParamNormalized(id));
}

void EditorView::endGesture(int control)
{
    if (isControl(control))
        controller_->endEdit(static_cast<Vst::ParamID>(control));
}

double EditorView::sampleRate() const { return controller_->sampleRate(); }

bool EditorView::requestResize(int width, int height)
{
    if (!frame_ || width <= 0 || height <= 0)
        return false;
    ViewRect rect(0, 0, width, height);
    return frame_->resizeView(this, &rect) == kResultTrue;
}

bool EditorView::readPeaks(editor::SignalPeaks& peaks)
{
    LevelPeaks read;
    // The cursor belongs to this view, so reading here doesn't use up another reader's peaks. When
    // it returns false, the caller's peaks are left untouched.
    if (!levels_ || !levels_->readSince(levelsCursor_, read))
        return false;
    for (int c = 0; c < 2; ++c) {
        peaks.input[c] = read.input[c];
        peaks.output[c] = read.output[c];
    }
    return true;
}

tresult PLUGIN_API EditorView::readMeters(float* values, int32 count)
{
    // The count is checked before anything is written, so a buffer too short for the full set gets
    // nothing instead of a partial reading.
    if (!values || count < editor::kMeterReadoutValues || !editor_.isOpen())
        return kResultFalse;
    editor::MeterReadout r;
    editor_.meterReadout(r);
    editor::packMeterReadout(r, values);
    return kResultOk;
}

// The console of this binary's instances in the process.
std::size_t EditorView::readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors)
{
    // The namespace is spelled out because the plain name would find this member function instead
    // of the free one.
    return velmora::readConsole(rows, capacity, cursors);
}

std::uint64_t EditorView::consoleSeat() const { return controller_->consoleSeatId(); }

tresult PLUGIN_API EditorView::readConsoleView(char* text, int32 capacity)
{
    // Capacity must be positive before the cast below, as a negative number would turn into a huge
    // unsigned size.
    if (!text || capacity <= 0 || !editor_.isOpen())
        return kResultFalse;
    editor_.consoleReadout(text, static_cast<std::size_t>(capacity));
    return kResultOk;
}

}  // namespace vst3
}  // namespace velmora
