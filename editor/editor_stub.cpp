// The editor where no window system is built in: it reports its sizes and
// never opens.
#include "editor/editor.h"
#include "editor/editor_size.h"

namespace velmora {
namespace editor {

// The header only declares View, and unique_ptr needs a complete type to destroy one, so an empty
// one is defined ahead of the destructor and close.
struct Editor::View {};

Editor::Editor(Layout layout, EditorHost& host, const char* windowClass)
    : layout_(layout), host_(host), windowClass_(windowClass)
{
    defaultSize(scale_, width_, height_);
}

Editor::~Editor() { close(); }

bool Editor::available() { return false; }

bool Editor::open(std::uintptr_t, double scale)
{
    // The scale is kept although opening fails, so the reported size follows it: 600 x 360 becomes
    // 1200 x 720 at scale 2.
    setScale(scale);
    return false;
}

void Editor::close() { view_.reset(); }
bool Editor::isOpen() const { return false; }
void Editor::idle() {}
int Editor::wantedIntervalMs() const { return kQuietIntervalMs; }
int Editor::eventFd() const { return -1; }
std::uintptr_t Editor::nativeWindow() const { return 0; }

void Editor::setScale(double scale) { rescale(scale); }

bool Editor::setSize(int width, int height)
{
    // A proposal of 900 x 400 at scale 1 is stored as 667 x 400.
    constrain(scale_, width, height);
    width_ = width;
    height_ = height;
    return true;
}

void Editor::meterReadout(MeterReadout& out) const { out = MeterReadout{}; }

void Editor::consoleReadout(char* text, std::size_t capacity) const
{
    if (capacity > 0)
        text[0] = '\0';
}
void Editor::show() {}
void Editor::hide() {}

}  // namespace editor
}  // namespace velmora
