// A press and an undo in the pixel editor each rebuild the whole icon file
// and hand it to the picture box, which decodes and redraws all of it. Both
// should feel instant: the goal is well under a millisecond each, with an
// empty history and with a long one.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "app/icon_document.h"
#include "imaging/image.h"
#include "ui/controls/look.h"
#include "ui/controls/picture_box.h"
#include "ui/editor/editor_window.h"

namespace {

using namespace yz;

// A 24-bit BMP of size x size whose bytes change from one to the next.
ByteBuffer noisyBmp(int size) {
    const std::size_t stride = (static_cast<std::size_t>(size) * 3 + 3) & ~std::size_t{3};
    ByteBuffer bmp(54 + stride * size, 0);
    auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(size));
    put32(22, static_cast<std::uint32_t>(size));
    bmp[26] = 1;
    bmp[28] = 24;
    for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint8_t>(i * 7);
    return bmp;
}

struct Editor {
    app::IconDocument document;
    std::unique_ptr<editor::EditorWindow> window;

    Editor(int size, int history) {
        document.takePicture("noise.bmp", noisyBmp(128));
        document.clickSizeBox(size, true);
        document.generate();
        document.openEditor();
        window = std::make_unique<editor::EditorWindow>(document);
        window->show();
        QApplication::processEvents();
        document.chooseDrawingColour(app::colourRef(255, 0, 0));
        for (int i = 0; i < history; ++i) press(i);
    }
    ~Editor() { window.reset(); }

    // A press on a cell that changes from one press to the next, then the
    // redraw that the event loop would do.
    void press(int i) {
        const app::EditGrid grid(document.editedSize(), app::kEditBoxSize);
        document.pressAt(grid, grid.edge(i % grid.cells()), grid.edge(i / 7 % grid.cells()));
    }
    void redraw() { window->enlargedPicture->repaint(); }
};

// Arguments: icon size, entries already in the history.
void BM_Press(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int i = 0;
    for (auto _ : state) {
        e.press(i++);
        e.redraw();
        state.PauseTiming();
        e.window->undo();  // keeps the history at its length
        state.ResumeTiming();
    }
    state.counters["history"] = static_cast<double>(e.document.history().size());
}

void BM_Undo(benchmark::State& state) {
    Editor e(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.press(i++);
        state.ResumeTiming();
        e.window->undo();
        e.redraw();
    }
    state.counters["history"] = static_cast<double>(e.document.history().size());
}

BENCHMARK(BM_Press)->Args({48, 0})->Args({48, 20000})->Args({16, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->Args({48, 0})->Args({48, 20000})->Args({16, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
