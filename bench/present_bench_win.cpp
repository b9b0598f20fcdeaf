// Cost of one present under Wine, self-timed (Google Benchmark is not
// available for the cross build), beside references measured in the same run:
//   GDI: memset of the bitmap + the expansion kernel over the same pixels + a bare BitBlt;
//   Direct3D 11: a bare Clear+Present and a present with nothing to upload.
// Each case repeats in rounds of a fraction of a second on a 1920 x 1080
// popup; processor times come in coarse steps under Wine, so only long runs
// give them. Prints
// "backend,case,wall_ms,thread_cpu_ms,process_cpu_ms,note" lines.
#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/win_owners.h"
#include "engine/engine.h"
#include "present/d3d11_presenter.h"
#include "present/presenter.h"
#include "present/presenter_rules.h"
#include "raster/expand_kernels.h"

namespace quillmoor {
namespace {

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;
constexpr int32_t convergeTicks = 2000;

double fileTimeMs(const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
}

struct Times {
    double wall, thread, process;
};

Times now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const double thread = fileTimeMs(kernel) + fileTimeMs(user);
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return {double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart), thread, fileTimeMs(kernel) + fileTimeMs(user)};
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// One measured case: cost per call of step.
struct Case {
    const char* backend;
    std::string name;
    std::function<void()> step;
    std::string note;
    std::vector<Times> rounds;
};

// Runs every case for `seconds` (at least 20 calls), round after round with
// the cases interleaved, so that a slow moment of the machine or the X server
// touches all of them; prints the median of each figure over the rounds.
void measure(std::vector<Case>& cases, int32_t rounds, double seconds) {
    for (Case& c : cases)
        for (int i = 0; i < 5; ++i) c.step();  // warm-up
    for (int32_t round = 0; round < rounds; ++round)
        for (Case& c : cases) {
            int64_t calls = 0;
            const Times start = now();
            Times end = start;
            while (calls < 20 || end.wall - start.wall < seconds * 1000.0) {
                c.step();
                ++calls;
                if ((calls & 15) == 0) pump();
                end = now();
            }
            c.rounds.push_back({(end.wall - start.wall) / double(calls), (end.thread - start.thread) / double(calls),
                                (end.process - start.process) / double(calls)});
        }
    auto median = [](std::vector<Times> v, double Times::*field) {
        std::sort(v.begin(), v.end(), [field](const Times& a, const Times& b) { return a.*field < b.*field; });
        return v[v.size() / 2].*field;
    };
    for (const Case& c : cases)
        std::printf("%s,%s,%.4f,%.4f,%.4f,%s\n", c.backend, c.name.c_str(), median(c.rounds, &Times::wall),
                    median(c.rounds, &Times::thread), median(c.rounds, &Times::process), c.note.c_str());
    std::fflush(stdout);
}

class BenchWindow {
public:
    BenchWindow() {
        WNDCLASSW c{};
        c.lpfnWndProc = DefWindowProcW;  // no background brush: nothing paints over the frames
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"QuillmoorPresentBench";
        RegisterClassW(&c);
        window_ = CreateWindowExW(0, c.lpszClassName, L"QuillmoorPresentBench", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                  height, nullptr, nullptr, c.hInstance, nullptr);
        pump();
    }
    ~BenchWindow() {
        if (window_) DestroyWindow(window_);
        pump();
    }
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// An engine of the default settings at 1920 x 1080 whose swarm has closed in.
void configure(Engine& engine, int32_t pixelScale) {
    Settings settings;
    settings.PixelScale = pixelScale;
    engine.configure(settings, width, height, 96, false, settings.Seed);
    engine.runTicks(convergeTicks);
}

// The median-sized rectangle of a thousand ticks: drift episodes spread the
// swarm now and then, so single ticks range from about 100 to 600 pixels square.
DirtyRect typicalRect(Engine& engine) {
    std::vector<DirtyRect> rects;
    for (int32_t t = 0; t < 1000; ++t) rects.push_back(engine.runTicks(1));
    auto area = [](const DirtyRect& r) { return int64_t(r.x1 - r.x0) * (r.y1 - r.y0); };
    std::nth_element(rects.begin(), rects.begin() + 500, rects.end(),
                     [&](const DirtyRect& a, const DirtyRect& b) { return area(a) < area(b); });
    return rects[500];
}

// The rectangle as the presenters take it.
DirtyRegion regionOf(const Engine& engine, const DirtyRect& rect) {
    DirtyRegion region(engine.framebuffer().width(), engine.framebuffer().height());
    region.add(rect);
    return region;
}

std::string rectNote(const DirtyRect& r) {
    return std::to_string(r.x1 - r.x0) + "x" + std::to_string(r.y1 - r.y0) + " logical pixels";
}

// The GDI reference: a DIB section as the presenter makes it.
struct ReferenceBitmap {
    UniqueGdiObject dib;
    UniqueMemoryDc dc;
    HGDIOBJ previous = nullptr;
    uint32_t* bits = nullptr;

    ReferenceBitmap() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        WindowDc screen(nullptr);
        dib.reset(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
        dc.reset(CreateCompatibleDC(screen.get()));
        previous = SelectObject(dc.get(), dib.get());
        bits = static_cast<uint32_t*>(pixels);
    }
    ~ReferenceBitmap() {
        SelectObject(dc.get(), previous);
        dc.reset();
        dib.reset();
    }

    // memset (full frames only), the kernel over the rectangle's logical pixels, one BitBlt of the span.
    void show(HWND window, const Engine& engine, const DirtyRect& r, bool full) {
        const Framebuffer& fb = engine.framebuffer();
        const DisplayLayout& layout = engine.layout();
        if (full) std::memset(bits, 0, size_t(width) * height * 4);
        for (int32_t y = r.y0; y < r.y1; ++y)
            expandKernelFunction(2)(fb.pixels() + size_t(y) * fb.stride() + r.x0, bits + size_t(y) * width + r.x0,
                                    r.x1 - r.x0, engine.palette().colours.data());
        WindowDc target(window);
        const int32_t s = layout.scale;
        if (full)
            BitBlt(target.get(), 0, 0, width, height, dc.get(), 0, 0, SRCCOPY);
        else
            BitBlt(target.get(), s * r.x0 + layout.offsetX, s * r.y0 + layout.offsetY, s * (r.x1 - r.x0),
                   s * (r.y1 - r.y0), dc.get(), s * r.x0 + layout.offsetX, s * r.y0 + layout.offsetY, SRCCOPY);
    }
};

void benchGdi() {
    BenchWindow window;
    // One engine, presenter and reference bitmap per scale, all alive at once.
    struct Scaled {
        Engine engine;
        std::unique_ptr<Presenter> presenter = createGdiPresenter(expandKernelFunction(2));
        ReferenceBitmap reference;
        DirtyRect rect;
        DirtyRegion region;  // the rectangle's
    };
    std::vector<std::unique_ptr<Scaled>> scaled;
    std::vector<Case> cases;
    for (int32_t scale : {1, 2, 3}) {
        auto& s = *scaled.emplace_back(std::make_unique<Scaled>());
        configure(s.engine, scale);
        if (!s.presenter->init(window.get(), width, height, false)) return;
        const Framebuffer& fb = s.engine.framebuffer();
        const std::string tag = "full-scale-" + std::to_string(scale);
        cases.push_back({"gdi", tag, [&s] { s.presenter->present(s.engine, s.engine.layout(), {}, true); }, "", {}});
        cases.push_back({"gdi", tag + "-reference",
                         [&s, &window, fb = DirtyRect{0, 0, fb.width(), fb.height()}] {
                             s.reference.show(window.get(), s.engine, fb, true);
                         },
                         "", {}});
    }
    Scaled& plain = *scaled.front();
    plain.presenter->present(plain.engine, plain.engine.layout(), {}, true);
    plain.rect = typicalRect(plain.engine);
    plain.region = regionOf(plain.engine, plain.rect);
    cases.push_back({"gdi", "rect", [&plain] { plain.presenter->present(plain.engine, plain.engine.layout(), plain.region, false); },
                     rectNote(plain.rect), {}});
    cases.push_back({"gdi", "rect-reference",
                     [&plain, &window] { plain.reference.show(window.get(), plain.engine, plain.rect, false); },
                     rectNote(plain.rect), {}});
    measure(cases, 5, 0.3);
}

// The Direct3D 11 reference: a device and flip-model swap chain that only clears and presents.
class ClearPresent {
public:
    explicit ClearPresent(HWND window);
    ~ClearPresent();
    bool ready() const { return bool(target); }
    void step() {
        const float black[4] = {0, 0, 0, 1};
        ID3D11RenderTargetView* view = target.get();
        context->OMSetRenderTargets(1, &view, nullptr);
        context->ClearRenderTargetView(view, black);
        swapChain->Present(0, 0);
    }

private:
    UniqueModule d3d11;
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<IDXGIDevice> dxgiDevice;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory2> factory;
    ComPtr<IDXGISwapChain1> swapChain;
    ComPtr<ID3D11Texture2D> backBuffer;
    ComPtr<ID3D11RenderTargetView> target;
};

ClearPresent::ClearPresent(HWND window) : d3d11(LoadLibraryW(L"d3d11.dll")) {
    auto create = d3d11 ? reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(
                              reinterpret_cast<void*>(GetProcAddress(d3d11.get(), "D3D11CreateDevice")))
                        : nullptr;
    if (!create) return;
    const DXGI_SWAP_CHAIN_DESC1 desc = flipSwapChainDesc(width, height, 0);
    // Any failure leaves no view, and ready() says so.
    SUCCEEDED(create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                     D3D11_SDK_VERSION, device.put(), nullptr, context.put())) &&
        SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice), dxgiDevice.put())) &&
        SUCCEEDED(dxgiDevice->GetAdapter(adapter.put())) &&
        SUCCEEDED(adapter->GetParent(__uuidof(IDXGIFactory2), factory.put())) &&
        SUCCEEDED(factory->CreateSwapChainForHwnd(device.get(), window, &desc, nullptr, nullptr, swapChain.put())) &&
        SUCCEEDED(swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), backBuffer.put())) &&
        SUCCEEDED(device->CreateRenderTargetView(backBuffer.get(), nullptr, target.put()));
}

ClearPresent::~ClearPresent() {
    if (context) context->ClearState();
    target.reset();
    backBuffer.reset();
    swapChain.reset();
    factory.reset();
    adapter.reset();
    dxgiDevice.reset();
    context.reset();
    device.reset();
}

void benchD3D11() {
    BenchWindow referenceWindow;
    ClearPresent reference(referenceWindow.get());
    BenchWindow window;
    Engine engine;
    configure(engine, 1);
    auto presenter = createD3D11Presenter();
    if (!reference.ready() || !presenter->init(window.get(), width, height, false)) return;
    presenter->present(engine, engine.layout(), {}, true);
    const DirtyRect rect = typicalRect(engine);
    const DirtyRegion region = regionOf(engine, rect);
    std::vector<Case> cases;
    cases.push_back({"d3d11", "clear-present", [&] { reference.step(); }, "", {}});
    cases.push_back({"d3d11", "empty", [&] { presenter->present(engine, engine.layout(), {}, false); }, "", {}});
    cases.push_back({"d3d11", "full", [&] { presenter->present(engine, engine.layout(), {}, true); }, "", {}});
    cases.push_back({"d3d11", "rect", [&] { presenter->present(engine, engine.layout(), region, false); }, rectNote(rect), {}});
    measure(cases, 7, 0.4);
}

}  // namespace
}  // namespace quillmoor

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "gdi") quillmoor::benchGdi();
    if (only.empty() || only == "d3d11") quillmoor::benchD3D11();
    return 0;
}
