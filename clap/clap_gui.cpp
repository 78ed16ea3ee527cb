/*
 * Joins the host's editor calls to one editor window and sends the window's edits back towards the
 * processing side. setParent opens the window and, outside Windows, registers a host timer and the
 * window's file descriptor, whose callbacks run the editor's idle work. stopLoop takes both
 * registrations back and comes before the window is closed or opened again. Edits pass through
 * send into the queue, and controlValue looks there before it reads the parameter store. The
 * host's extensions are looked up once, at construction, and each may be null.
 */
#include "clap_gui.h"

#include <algorithm>

namespace velmora {
namespace clap_adapter {

namespace {

template <typename Extension>
const Extension* hostExtension(const clap_host_t* host, const char* id)
{
    // Null covers both a host without get_extension and one that does not offer this extension, so
    // callers have one pointer to test.
    return host && host->get_extension ? static_cast<const Extension*>(host->get_extension(host, id)) : nullptr;
}

// Unique per plug-in binary, so our other binaries in the same host keep
// their window classes apart.
constexpr const char* kWindowClass = "larkspire.Velmora4.clap";

}  // namespace

const char* editorWindowApi()
{
#ifdef _WIN32
    return CLAP_WINDOW_API_WIN32;
#else
    return CLAP_WINDOW_API_X11;
#endif
}

// Members are initialised in the order the class declares them: editor_ receives *this once the
// references, the seat and the level reader are set, but before timer_, timerPeriod_ and fd_ are.
ClapGui::ClapGui(const clap_host_t* host, editor::Layout layout, const ParameterStore& values, const double& rate,
                 EditQueue& edits, const SignalLevels& levels, ConsoleSeat* seat)
    : host_(host), hostParams_(hostExtension<clap_host_params_t>(host, CLAP_EXT_PARAMS)),
      hostGui_(hostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI)),
      hostTimers_(hostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT)),
      hostFds_(hostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT)), values_(values),
      rate_(rate), edits_(edits), seat_(seat), levels_(levels), editor_(layout, *this, kWindowClass)
{
}

ClapGui::~ClapGui()
{
    // The descriptor comes from the editor, so the host has to stop watching it before the window
    // goes.
    stopLoop();
    editor_.close();
}

bool ClapGui::usable() const
{
#ifdef _WIN32
    return true;
#else
    // unregister_timer is required too, because stopLoop and followEditorPeriod call it without
    // testing the pointer.
    return hostTimers_ && hostTimers_->register_timer && hostTimers_->unregister_timer;
#endif
}

bool ClapGui::setScale(double scale)
{
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0.0))
        return false;
    editor_.setScale(scale);
    return true;
}

void ClapGui::size(std::uint32_t& width, std::uint32_t& height) const
{
    int w, h;
    editor_.size(w, h);
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
}

bool ClapGui::adjustSize(double scale, std::uint32_t& width, std::uint32_t& height)
{
    // Capped at 1048576 before the cast: a width of 4294967295 would otherwise turn into -1 as an
    // int.
    int w = static_cast<int>(std::min<std::uint32_t>(width, 1u << 20));
    int h = static_cast<int>(std::min<std::uint32_t>(height, 1u << 20));
    editor::Editor::constrainSize(scale, w, h);
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

bool ClapGui::setSize(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t w = width, h = height;
    adjustSize(editor_.scale(), w, h);
    return editor_.setSize(static_cast<int>(w), static_cast<int>(h));
}

bool ClapGui::setParent(const clap_window_t* window)
{
    if (!window || !usable())
        return false;
    // timer_ and fd_ hold one registration each, so those of an earlier parent are given back
    // before new ones overwrite them.
    stopLoop();
#ifdef _WIN32
    const std::uintptr_t parent = reinterpret_cast<std::uintptr_t>(window->win32);
#else
    const std::uintptr_t parent = static_cast<std::uintptr_t>(window->x11);
#endif
    if (!editor_.open(parent, editor_.scale()))
        return false;
#ifndef _WIN32
    timerPeriod_ = editor_.wantedIntervalMs();
    if (!hostTimers_->register_timer(host_, static_cast<std::uint32_t>(timerPeriod_), &timer_))
        timer_ = CLAP_INVALID_ID;
    const int fd = editor_.eventFd();
    if (fd >= 0 && hostFds_ && hostFds_->register_fd && hostFds_->register_fd(host_, fd, CLAP_POSIX_FD_READ))
        fd_ = fd;
    // Either source is enough to keep the editor running. With neither, nothing would call idle,
    // so the window is closed again and the host gets false.
    if (timer_ == CLAP_INVALID_ID && fd_ < 0) {
        editor_.close();
        return false;
    }
#endif
    return true;
}

bool ClapGui::show()
{
    editor_.show();
    // Reports whether a window exists, not whether it became visible.
    return editor_.isOpen();
}

bool ClapGui::hide()
{
    editor_.hide();
    return editor_.isOpen();
}

void ClapGui::stopLoop()
{
    // Both ids are reset below, so a second call finds nothing to unregister.
    if (timer_ != CLAP_INVALID_ID && hostTimers_)
        hostTimers_->unregister_timer(host_, timer_);
    timer_ = CLAP_INVALID_ID;
    if (fd_ >= 0 && hostFds_ && hostFds_->unregister_fd)
        hostFds_->unregister_fd(host_, fd_);
    fd_ = -1;
}

void ClapGui::onFd(int fd)
{
    if (fd != fd_)
        return;
    editor_.idle();
    followEditorPeriod();
}

void ClapGui::onTimer(clap_id timer)
{
    // Drops a late tick from a timer that followEditorPeriod or stopLoop has since replaced or
    // removed.
    if (timer != timer_)
        return;
    editor_.idle();
    followEditorPeriod();
}

// The host's timer at the period the editor wants now (slow while nothing
// moves): registered again when it changes, or kept if the host refuses.
void ClapGui::followEditorPeriod()
{
#ifndef _WIN32
    const int wanted = editor_.wantedIntervalMs();
    if (timer_ == CLAP_INVALID_ID || wanted == timerPeriod_)
        return;
    hostTimers_->unregister_timer(host_, timer_);
    timer_ = CLAP_INVALID_ID;
    // The old timer is already gone, so its period is the fallback: going from 16 to 100 ms, this
    // asks for 100, then for 16 again. timerPeriod_ records the one accepted, so a refused change
    // is tried again at the next callback.
    for (const int period : {wanted, timerPeriod_})
        if (hostTimers_->register_timer(host_, static_cast<std::uint32_t>(period), &timer_)) {
            timerPeriod_ = period;
            return;
        }
    timer_ = CLAP_INVALID_ID;
#endif
}

// The user's edit from the moment it is made, while it waits for the host
// to process or flush; the applied value (or a later host's) after that.
float ClapGui::controlValue(int control) const
{
    float waiting;
    if (control >= 0 && edits_.waitingValue(static_cast<std::uint8_t>(control), waiting))
        return waiting;
    return values_.get(static_cast<Control>(control));
}

// The queue decides at the begin whether the matching end gets in, so a gesture has to arrive as
// begin, values, end on the same control.
void ClapGui::beginGesture(int control) { send(EditMessage::Kind::begin, control, 0.0f); }
void ClapGui::performEdit(int control, float value) { send(EditMessage::Kind::value, control, value); }
void ClapGui::endGesture(int control) { send(EditMessage::Kind::end, control, 0.0f); }

void ClapGui::send(EditMessage::Kind kind, int control, float value)
{
    // Checked before the cast to eight bits, where 256 would become control 0.
    if (control < 0 || control >= static_cast<int>(product::kControlCount))
        return;
    edits_.push(EditMessage{kind, static_cast<std::uint8_t>(control), value});
    float waiting;
    // The mode is read back from the queue, not taken from the argument, since a begin or end
    // carries only 0.0 and would publish that as the mode.
    if (seat_ && control == static_cast<int>(Control::mode) && edits_.waitingValue(static_cast<std::uint8_t>(control), waiting))
        seat_->setMode(waiting);
    // The host then processes or flushes, whichever it is doing.
    if (hostParams_ && hostParams_->request_flush)
        hostParams_->request_flush(host_);
}

bool ClapGui::readPeaks(editor::SignalPeaks& peaks)
{
    LevelPeaks read;
    // Read into a local first, so peaks stays untouched when there is nothing to report.
    if (!levels_.read(read))
        return false;
    for (int c = 0; c < 2; ++c) {
        peaks.input[c] = read.input[c];
        peaks.output[c] = read.output[c];
    }
    return true;
}

bool ClapGui::meterReadout(editor::MeterReadout& out) const
{
    editor_.meterReadout(out);
    return editor_.isOpen();
}

std::size_t ClapGui::readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors& cursors)
{
    // The qualifier is needed: the plain name would find this member and call itself without end.
    return velmora::readConsole(rows, capacity, cursors);
}

bool ClapGui::consoleReadout(char* text, std::size_t capacity) const
{
    editor_.consoleReadout(text, capacity);
    return editor_.isOpen();
}

bool ClapGui::requestResize(int width, int height)
{
    // Sizes are tested as signed numbers, because -1 would reach the host as 4294967295.
    return hostGui_ && hostGui_->request_resize && width > 0 && height > 0 &&
           hostGui_->request_resize(host_, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace clap_adapter
}  // namespace velmora
