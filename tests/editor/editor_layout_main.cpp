// editor_layout WIDTH HEIGHT stereo|mono
// Prints where the editor of that size puts things, one line each, in the
// window's pixels, so the window tests find the controls without knowing
// the layout:  control C area X0 Y0 X1 Y1 dial X0 Y0 X1 Y1 value X0 Y0 X1 Y1
//              curve X0 Y0 X1 Y1
//              grip X0 Y0 X1 Y1
//              meter M X0 Y0 X1 Y1 (M: 0 in L, 1 in R, 2 out L, 3 out R; mono 0, 2)
//              over X0 Y0 X1 Y1
//              tab controls|console X0 Y0 X1 Y1   (a click brings the page to the front)
//              row N X0 Y0 X1 Y1 name X0 Y0 X1 Y1 role X0 Y0 X1 Y1 meter X0 Y0 X1 Y1
//                                   (the console's rows on screen, N 0 the top one)
//              finding X0 Y0 X1 Y1  (the console's line below the rows)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "editor/console_view.h"
#include "editor/level_meter.h"
#include "editor/panel_layout.h"

int main(int argc, char** argv)
{
    using namespace velmora::editor;
    if (argc != 4) {
        std::fprintf(stderr, "usage: editor_layout WIDTH HEIGHT stereo|mono\n");
        return 2;
    }
    const float width = static_cast<float>(std::atof(argv[1]));
    const float height = static_cast<float>(std::atof(argv[2]));
    const Layout layout = std::strcmp(argv[3], "mono") == 0 ? Layout::Mono : Layout::Stereo;
    const auto print = [](const char* name, const Rect& r) {
        std::printf(" %s %.1f %.1f %.1f %.1f", name, r.x0, r.y0, r.x1, r.y1);
    };
    const int* shown;
    const int count = shownControls(layout, shown);
    for (int i = 0; i < count; ++i) {
        std::printf("control %d", shown[i]);
        print("area", controlArea(layout, shown[i], width, height));
        print("dial", controlDial(layout, shown[i], width, height));
        print("value", valueArea(layout, shown[i], width, height));
        std::printf("\n");
    }
    std::printf("curve");
    const Rect c = curveArea(width, height);
    std::printf(" %.1f %.1f %.1f %.1f\n", c.x0, c.y0, c.x1, c.y1);
    const Rect g = resizeGrip(width, height);
    std::printf("grip %.1f %.1f %.1f %.1f\n", g.x0, g.y0, g.x1, g.y1);
    for (int m = 0; m < meterCount; ++m) {
        const Rect r = meterBar(layout, static_cast<Meter>(m), width, height);
        if (r.x1 > r.x0)
            std::printf("meter %d %.1f %.1f %.1f %.1f\n", m, r.x0, r.y0, r.x1, r.y1);
    }
    const Rect o = overLamp(width, height);
    std::printf("over %.1f %.1f %.1f %.1f\n", o.x0, o.y0, o.x1, o.y1);
    for (Page page : {Page::controls, Page::console}) {
        const Rect t = tabArea(page, width, height);
        std::printf("tab %s %.1f %.1f %.1f %.1f\n", page == Page::controls ? "controls" : "console", t.x0, t.y0, t.x1,
                    t.y1);
    }
    for (int slot = 0; slot < kConsoleVisibleRows; ++slot) {
        const Rect r = consoleRowArea(slot, width, height);
        std::printf("row %d %.1f %.1f %.1f %.1f", slot, r.x0, r.y0, r.x1, r.y1);
        print("name", consoleCell(ConsoleColumn::name, slot, width, height));
        print("role", consoleCell(ConsoleColumn::role, slot, width, height));
        print("meter", consoleCell(ConsoleColumn::meter, slot, width, height));
        std::printf("\n");
    }
    const Rect f = consoleFindingLine(width, height);
    std::printf("finding %.1f %.1f %.1f %.1f\n", f.x0, f.y0, f.x1, f.y1);
    return 0;
}
