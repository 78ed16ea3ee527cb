// The editor where no window system is built in: it reports its sizes and
// never opens.
#include "editor/editor.h"
#include "editor/editor_size.h"

namespace velmora {
namespace editor {

struct Editor::View {};

Editor::Editor(Layout layout, EditorHost& host, const char* windowClass)
    : layout_(layout), host_(host), windowClass_(windowClass)
{
    defaultSize(scale_, width_, height_);
}

Editor::~Editor() { close(); }

bool Editor::open(std::uintptr_t, double scale)
{
    setScale(scale);
    return false;
}

void Editor::close() { view_.reset(); }
bool Editor::isOpen() const { return false; }
void Editor::idle() {}
int Editor::eventFd() const { return -1; }

void Editor::setScale(double scale)
{
    const double next = saneScale(scale);
    width_ = physical(width_ / scale_, next);
    height_ = physical(height_ / scale_, next);
    scale_ = next;
    constrain(scale_, width_, height_);
}

double Editor::scale() const { return scale_; }

void Editor::size(int& width, int& height) const
{
    width = width_;
    height = height_;
}

void Editor::defaultSize(double scale, int& width, int& height)
{
    width = physical(kDefaultWidth, scale);
    height = physical(kDefaultHeight, scale);
}

void Editor::constrainSize(double scale, int& width, int& height) { constrain(scale, width, height); }

void Editor::minimumSize(double scale, int& width, int& height)
{
    width = physical(kMinimumWidth, scale);
    height = physical(kMinimumWidth * kDefaultHeight / static_cast<double>(kDefaultWidth), scale);
}

void Editor::maximumSize(double scale, int& width, int& height)
{
    width = physical(kMaximumWidth, scale);
    height = physical(kMaximumWidth * kDefaultHeight / static_cast<double>(kDefaultWidth), scale);
}

bool Editor::setSize(int width, int height)
{
    constrain(scale_, width, height);
    width_ = width;
    height_ = height;
    return true;
}

void Editor::show() {}
void Editor::hide() {}

}  // namespace editor
}  // namespace velmora
