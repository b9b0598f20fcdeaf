// The graphics-processor path: the indexed image goes up unchanged as an 8-bit
// texture, the palette as a 256-texel float texture, and one full-window
// triangle looks colours up, enlarges and draws the black borders.
#include "present/d3d11_presenter.h"

#include <windows.h>
#include <d3dcompiler.h>
#include <dxgi1_3.h>

#include <algorithm>

#include "common/diagnostic_log.h"
#include "common/system_library_win.h"
#include "common/win_owners.h"
#include "engine/engine.h"
#include "present/presenter_rules.h"

namespace quillmoor {
namespace {

// The palette is a texture read with Load rather than a constant-buffer array
// indexed by a texel: some HLSL compilers (Wine's among them) refuse that
// dynamic index, and this form compiles for the 4_0 and 5_0 profiles alike.
constexpr char shaderSource[] = R"(
Texture2D<uint> fb : register(t0);
Texture1D<float4> pal : register(t1);
cbuffer Params : register(b0) {
    int2 offs;
    int scale;
    int pad0;
    int2 lsize;
    int2 pad1;
};

float4 VSMain(uint id : SV_VertexID) : SV_Position {
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv.x * 2 - 1, uv.y * -2 + 1, 0, 1);
}

float4 PSMain(float4 position : SV_Position) : SV_Target {
    int2 p = int2(position.xy) - offs;
    if (p.x < 0 || p.y < 0) return float4(0, 0, 0, 1);
    uint2 l = uint2(p) / uint(scale);
    if (l.x >= uint(lsize.x) || l.y >= uint(lsize.y)) return float4(0, 0, 0, 1);
    return pal.Load(int2(fb.Load(int3(l, 0)), 0));
}
)";

// ResizeBuffers has to be given the same waitable-object flag as the creation, so both take it
// from here.
constexpr UINT swapChainFlags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;

// Buffers larger than Direct3D 11's textures are refused as Windows refuses
// them; some implementations (Wine's) would allocate them.
bool fitsTextureLimits(int32_t width, int32_t height) {
    return width <= maxClientDimension && height <= maxClientDimension;
}

// The DXGI objects behind a device, needed only while the swap chain is made.
struct DxgiParents {
    // Filled in this order by init, each object obtained from the one before it.
    ComPtr<IDXGIDevice> device;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory2> factory;

    ~DxgiParents() {
        factory.reset();
        adapter.reset();
        device.reset();
    }
};

// The compiler's output of one entry point.
struct CompiledShader {
    ComPtr<ID3DBlob> code;
    ComPtr<ID3DBlob> errors;

    // createShaders calls this before it unloads the compiler; the destructor then finds both
    // pointers already empty.
    void release() {
        errors.reset();
        code.reset();
    }
    ~CompiledShader() { release(); }
};

class D3D11Presenter final : public Presenter {
public:
    explicit D3D11Presenter(D3D11DeviceChoice choice) : choice_(std::move(choice)) {}
    ~D3D11Presenter() override { releaseAll(); }

    bool init(WindowHandle window, int32_t width, int32_t height, bool vsync) override;
    bool resize(int32_t width, int32_t height) override;
    PresentResult present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                          bool full) override;
    void showPresented() override {}  // Present put the frame in the swap chain's queue
    bool waitForVBlank() override;
    const wchar_t* name() const override { return L"Direct3D 11"; }
    double gpuMilliseconds() const override { return gpuMilliseconds_; }

private:
    bool createDevice();
    bool createSwapChain(IDXGIFactory2* factory, int32_t width, int32_t height);
    bool createRenderTarget();
    bool compile(pD3DCompile d3dCompile, const char* entry, const char* profile, CompiledShader& out);
    bool createShaders();
    bool createPipeline();
    void createQueries();
    bool createFramebufferTexture(int32_t width, int32_t height);
    void uploadPalette(const Palette& palette);
    void readGpuTime();
    PresentResult resultOf(HRESULT hr);
    // Everything, newest first; also what a half-built presenter runs.
    void releaseAll();

    D3D11DeviceChoice choice_;
    HWND window_ = nullptr;
    bool vsync_ = false;
    // The level the device was really created with; createShaders picks the shader profiles by it.
    uint32_t featureLevel_ = D3D_FEATURE_LEVEL_10_0;

    // In order of creation.
    UniqueModule d3d11_;
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    ComPtr<IDXGISwapChain1> swapChain_;
    // Stays empty where DXGI offers no latency object, and present then skips its wait.
    UniqueHandle latencyHandle_;
    ComPtr<ID3D11RenderTargetView> renderTarget_;
    ComPtr<ID3D11VertexShader> vertexShader_;
    ComPtr<ID3D11PixelShader> pixelShader_;
    ComPtr<ID3D11Buffer> params_;
    ComPtr<ID3D11Texture1D> paletteTexture_;
    ComPtr<ID3D11ShaderResourceView> paletteView_;
    // The queries of one frame. Several slots are used in turn, so a result can be read while
    // newer frames are still being measured.
    struct TimingSlot {
        ComPtr<ID3D11Query> disjoint, begin, end;
    } timing_[timingSlots];
    // True only when every slot has all three queries; present and readGpuTime leave the queries
    // alone otherwise.
    bool queriesReady_ = false;
    // Made later, by waitForVBlank and present.
    ComPtr<IDXGIOutput> output_;
    ComPtr<ID3D11Texture2D> texture_;
    ComPtr<ID3D11ShaderResourceView> textureView_;

    // The size given to the last successful init or resize; present uses it as the viewport.
    int32_t swapWidth_ = 0, swapHeight_ = 0;
    // The size of texture_, or 0 by 0 when there is none, which makes present create one.
    int32_t textureWidth_ = 0, textureHeight_ = 0;
    // What the constant buffer holds, meaningful only while paramsValid_ is true.
    ShaderParams cachedParams_{};
    bool paramsValid_ = false;
    int64_t paletteVersion_ = 0;
    uint64_t frameCount_ = 0;
    // Negative until the first usable measurement, then the latest one.
    double gpuMilliseconds_ = -1.0;
};

void D3D11Presenter::releaseAll() {
    // Bound views keep their resources alive, so the context lets go of them before the releases
    // below. The context is null when device creation failed or never ran.
    if (context_) {
        context_->ClearState();
        context_->Flush();
    }
    textureView_.reset();
    texture_.reset();
    output_.reset();
    for (int32_t slot = timingSlots - 1; slot >= 0; --slot) {
        timing_[slot].end.reset();
        timing_[slot].begin.reset();
        timing_[slot].disjoint.reset();
    }
    queriesReady_ = false;
    paletteView_.reset();
    paletteTexture_.reset();
    params_.reset();
    pixelShader_.reset();
    vertexShader_.reset();
    renderTarget_.reset();
    latencyHandle_.reset();
    swapChain_.reset();
    context_.reset();
    device_.reset();
    // The library goes last, because the device's code lives in it.
    d3d11_.reset();
    // With these marks cleared, a later init starts as a new object would: the first present makes
    // the texture and uploads the constants again.
    textureWidth_ = textureHeight_ = 0;
    paramsValid_ = false;
    paletteVersion_ = 0;
}

bool D3D11Presenter::init(WindowHandle window, int32_t width, int32_t height, bool vsync) {
    // Makes a repeated init possible: a window can have only one flip-model swap chain at a time,
    // so the old one has to go first.
    releaseAll();
    // A swap chain needs a window; some systems accept a dead handle and draw nowhere.
    if (!IsWindow(static_cast<HWND>(window))) return false;
    window_ = static_cast<HWND>(window);
    vsync_ = vsync;
    if (!createDevice()) return false;

    DxgiParents parents;
    if (FAILED(device_->QueryInterface(__uuidof(IDXGIDevice), parents.device.put())) ||
        FAILED(parents.device->GetAdapter(parents.adapter.put())) ||
        FAILED(parents.adapter->GetParent(__uuidof(IDXGIFactory2), parents.factory.put())))
        return false;
    // Zeroed, so a failing GetDesc logs an empty name instead of stray memory.
    DXGI_ADAPTER_DESC adapter{};
    parents.adapter->GetDesc(&adapter);
    logLine(L"d3d11: adapter %s, feature level 0x%X", adapter.Description, featureLevel_);

    // The order matters: the render target is a view of the swap chain's buffer. A failure leaves
    // the finished pieces in place until releaseAll runs, from the destructor or the next init.
    if (!createSwapChain(parents.factory.get(), width, height) || !createRenderTarget() || !createPipeline())
        return false;
    // Its outcome is not checked, since timing is optional.
    createQueries();
    swapWidth_ = width;
    swapHeight_ = height;
    return true;
}

bool D3D11Presenter::createDevice() {
    // A function supplied in the choice replaces the system's, and then d3d11.dll is not loaded
    // here.
    CreateDeviceFn create = choice_.createDevice;
    if (!create) {
        // Loaded at run time, so the program starts where Direct3D 11 is missing.
        d3d11_ = loadSystemLibrary(L"d3d11.dll");
        const auto function = moduleFunction<PFN_D3D11_CREATE_DEVICE>(d3d11_.get(), "D3D11CreateDevice");
        if (!function) {
            logLine(L"d3d11: device creation failed 0x%08X", unsigned(HRESULT_FROM_WIN32(GetLastError())));
            return false;
        }
        create = function;
    }
    HRESULT hr = E_FAIL;
    // Hardware first, then WARP, the software rasteriser, so a machine without a usable graphics
    // driver still gets a device.
    for (D3D_DRIVER_TYPE driver : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
        D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_10_0;
        hr = create(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, choice_.featureLevels.data(),
                    UINT(choice_.featureLevels.size()), D3D11_SDK_VERSION, device_.put(), &level, context_.put());
        // Both pointers are tested besides the result, because later code uses them without a
        // check.
        if (SUCCEEDED(hr) && device_ && context_) {
            featureLevel_ = uint32_t(level);
            return true;
        }
        // A try that gave only one of the two objects must leave nothing behind for the next
        // driver type.
        context_.reset();
        device_.reset();
    }
    logLine(L"d3d11: device creation failed 0x%08X", unsigned(hr));
    return false;
}

bool D3D11Presenter::createSwapChain(IDXGIFactory2* factory, int32_t width, int32_t height) {
    // Zero sizes become 1 inside flipSwapChainDesc; the limit below is tested on the sizes as
    // given, and an oversized request takes the same failure path as a refusal by DXGI.
    const DXGI_SWAP_CHAIN_DESC1 desc = flipSwapChainDesc(width, height, swapChainFlags);
    const HRESULT hr = fitsTextureLimits(width, height) ? factory->CreateSwapChainForHwnd(device_.get(), window_, &desc,
                                                                                          nullptr, nullptr,
                                                                                          swapChain_.put())
                                                        : E_INVALIDARG;
    if (FAILED(hr)) {
        logLine(L"d3d11: CreateSwapChainForHwnd failed 0x%08X", unsigned(hr));
        return false;
    }
    // Keeps DXGI from watching the window's messages and from switching to exclusive full screen
    // on Alt+Enter, so full screen stays with the window's own code.
    factory->MakeWindowAssociation(window_, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);

    // Older DXGI has no latency object; frames are then presented without the wait.
    ComPtr<IDXGISwapChain2> swapChain2;
    if (SUCCEEDED(swapChain_->QueryInterface(__uuidof(IDXGISwapChain2), swapChain2.put()))) {
        // At most one frame waits in the queue, which keeps the delay between drawing and display
        // short. The handle returned next belongs to the caller, hence the owning latencyHandle_.
        swapChain2->SetMaximumFrameLatency(1);
        latencyHandle_.reset(swapChain2->GetFrameLatencyWaitableObject());
    }
    return true;
}

// The local buffer reference ends with this function and the view keeps its own, so resize has
// only renderTarget_ to drop. In Direct3D 11 buffer 0 of a flip-model chain always means the
// current back buffer, so one view serves every frame.
bool D3D11Presenter::createRenderTarget() {
    ComPtr<ID3D11Texture2D> backBuffer;
    return SUCCEEDED(swapChain_->GetBuffer(0, __uuidof(ID3D11Texture2D), backBuffer.put())) &&
           SUCCEEDED(device_->CreateRenderTargetView(backBuffer.get(), nullptr, renderTarget_.put()));
}

bool D3D11Presenter::compile(pD3DCompile d3dCompile, const char* entry, const char* profile, CompiledShader& out) {
    // The size leaves out the string's terminating zero. Warnings count as errors, so a change to
    // the shader has to compile without any.
    const HRESULT hr = d3dCompile(shaderSource, sizeof shaderSource - 1, "quillmoor", nullptr, nullptr, entry, profile,
                                  D3DCOMPILE_OPTIMIZATION_LEVEL3 | D3DCOMPILE_WARNINGS_ARE_ERRORS, 0, out.code.put(),
                                  out.errors.put());
    // The compiler's messages are narrow text, hence %S in a wide format string.
    if (FAILED(hr) && out.errors)
        logLine(L"d3d11: shader compile: %S", static_cast<const char*>(out.errors->GetBufferPointer()));
    return SUCCEEDED(hr) && out.code;
}

bool D3D11Presenter::createShaders() {
    // The compiler is needed only here. Its blobs live in its module, so they
    // go before the module does.
    UniqueModule compiler = loadSystemLibrary(L"d3dcompiler_47.dll");
    const auto d3dCompile = moduleFunction<pD3DCompile>(compiler.get(), "D3DCompile");
    if (!d3dCompile) {
        logLine(L"d3d11: shader compile: %S", "d3dcompiler_47.dll could not be loaded");
        return false;
    }
    // A level 10 device accepts only the 4_x profiles, so the profile follows the level obtained
    // and not the highest one asked for.
    const bool level11 = featureLevel_ >= D3D_FEATURE_LEVEL_11_0;
    CompiledShader vertex, pixel;
    const bool created =
        compile(d3dCompile, "VSMain", level11 ? "vs_5_0" : "vs_4_0", vertex) &&
        compile(d3dCompile, "PSMain", level11 ? "ps_5_0" : "ps_4_0", pixel) &&
        SUCCEEDED(device_->CreateVertexShader(vertex.code->GetBufferPointer(), vertex.code->GetBufferSize(), nullptr,
                                              vertexShader_.put())) &&
        SUCCEEDED(device_->CreatePixelShader(pixel.code->GetBufferPointer(), pixel.code->GetBufferSize(), nullptr,
                                             pixelShader_.put()));
    pixel.release();
    vertex.release();
    compiler.reset();
    return created;
}

// Creates what stays the same across resizes: shaders, constant buffer and palette texture. The
// framebuffer texture is left to present, which knows the engine's size.
bool D3D11Presenter::createPipeline() {
    if (!createShaders()) return false;

    D3D11_BUFFER_DESC params{};
    // ShaderParams must match the shader's Params block field for field, padding included. That
    // block is two rows of 16 bytes, and Direct3D requires a constant buffer's size to be a
    // multiple of 16.
    params.ByteWidth = sizeof(ShaderParams);
    params.Usage = D3D11_USAGE_DEFAULT;
    params.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    if (FAILED(device_->CreateBuffer(&params, nullptr, params_.put()))) return false;

    D3D11_TEXTURE1D_DESC palette{};
    // One texel for each value an 8-bit index can take, so no lookup falls outside.
    palette.Width = 256;
    palette.MipLevels = 1;
    palette.ArraySize = 1;
    palette.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    palette.Usage = D3D11_USAGE_DEFAULT;
    palette.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return SUCCEEDED(device_->CreateTexture1D(&palette, nullptr, paletteTexture_.put())) &&
           SUCCEEDED(device_->CreateShaderResourceView(paletteTexture_.get(), nullptr, paletteView_.put()));
}

void D3D11Presenter::createQueries() {
    // Without timestamps the presenter works as before and reports no GPU time.
    const D3D11_QUERY_DESC disjoint{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    const D3D11_QUERY_DESC stamp{D3D11_QUERY_TIMESTAMP, 0};
    // One failure ends the loop with queriesReady_ still false; queries made so far stay unused
    // until releaseAll.
    for (TimingSlot& slot : timing_)
        if (FAILED(device_->CreateQuery(&disjoint, slot.disjoint.put())) ||
            FAILED(device_->CreateQuery(&stamp, slot.begin.put())) ||
            FAILED(device_->CreateQuery(&stamp, slot.end.put())))
            return;
    queriesReady_ = true;
}

// Once the old view is dropped, a failure leaves renderTarget_ empty, and from then on present
// returns Failed. Shaders, palette and framebuffer texture survive a resize.
bool D3D11Presenter::resize(int32_t width, int32_t height) {
    if (!swapChain_) return false;
    // Every reference to the old buffers has to go before they can be resized.
    context_->OMSetRenderTargets(0, nullptr, nullptr);
    renderTarget_.reset();
    // Dropped so that waitForVBlank looks up the output again; the window may now be on another
    // monitor.
    output_.reset();
    context_->ClearState();
    context_->Flush();
    // A buffer count of 0 and DXGI_FORMAT_UNKNOWN keep the existing values. Sizes are raised to 1
    // because DXGI reads 0 as the window's client size.
    const HRESULT hr = fitsTextureLimits(width, height)
                           ? swapChain_->ResizeBuffers(0, UINT(std::max(width, 1)), UINT(std::max(height, 1)),
                                                       DXGI_FORMAT_UNKNOWN, swapChainFlags)
                           : E_INVALIDARG;
    if (FAILED(hr)) {
        logLine(L"d3d11: ResizeBuffers failed 0x%08X", unsigned(hr));
        return false;
    }
    swapWidth_ = width;
    swapHeight_ = height;
    paramsValid_ = false;
    return createRenderTarget();
}

bool D3D11Presenter::createFramebufferTexture(int32_t width, int32_t height) {
    textureView_.reset();
    texture_.reset();
    // Set to zero before the attempt, so after a failure the next present tries again.
    textureWidth_ = textureHeight_ = 0;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    // An unsigned integer format hands the shader the exact palette index; a normalised one would
    // turn it into a fraction.
    desc.Format = DXGI_FORMAT_R8_UINT;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (FAILED(device_->CreateTexture2D(&desc, nullptr, texture_.put())) ||
        FAILED(device_->CreateShaderResourceView(texture_.get(), nullptr, textureView_.put()))) {
        textureView_.reset();
        texture_.reset();
        return false;
    }
    textureWidth_ = width;
    textureHeight_ = height;
    return true;
}

// Records the version together with the upload, so present calls this again only after the
// engine's palette version differs.
void D3D11Presenter::uploadPalette(const Palette& palette) {
    FloatPalette floats;
    floatPalette(palette.colours.data(), floats);
    context_->UpdateSubresource(paletteTexture_.get(), 0, nullptr, floats.data(), sizeof floats, 0);
    paletteVersion_ = palette.paletteVersion;
}

PresentResult D3D11Presenter::present(const Engine& engine, const DisplayLayout& layout, const DirtyRegion& dirty,
                                      bool full) {
    // No view: a resize failed, and only a new presenter can recover.
    if (!swapChain_ || !renderTarget_) return PresentResult::Failed;

    const Framebuffer& fb = engine.framebuffer();
    // The texture follows the engine's framebuffer, not the window, so a resize alone does not
    // recreate it.
    if (!texture_ || textureWidth_ != fb.width() || textureHeight_ != fb.height()) {
        if (!createFramebufferTexture(fb.width(), fb.height())) return PresentResult::Failed;
        // A new texture has undefined contents, so the dirty bands alone would not fill it.
        full = true;
    }
    const ShaderParams params = shaderParams(layout);
    // The layout seldom changes between frames, so equal constants are not sent again.
    if (!paramsValid_ || params != cachedParams_) {
        cachedParams_ = params;
        context_->UpdateSubresource(params_.get(), 0, nullptr, params.data(), 0, 0);
        paramsValid_ = true;
    }
    if (engine.palette().paletteVersion != paletteVersion_) uploadPalette(engine.palette());

    // A rectangle beyond the framebuffer would read outside it and make an
    // invalid box; what the window does not show is not needed.
    const DirtyRect visible = clipToImage(visibleLogical(layout), fb.width(), fb.height());
    // Sends one rectangle, cut to the visible part. Texels outside that part keep older contents,
    // so a layout that uncovers more of the image needs full set by the caller.
    auto upload = [&](const DirtyRect& wanted) {
        const DirtyRect r = intersect(wanted, visible);
        if (r.empty()) return;
        // The box's right, bottom and back ends are exclusive; back has to be 1, since a box with
        // no depth copies nothing.
        const D3D11_BOX box{UINT(r.x0), UINT(r.y0), 0, UINT(r.x1), UINT(r.y1), 1};
        // The source pointer must address the rectangle's first pixel, not the image's: with a
        // stride of 640, x0 = 10 and y0 = 5 it starts 5 * 640 + 10 = 3210 bytes in.
        context_->UpdateSubresource(texture_.get(), 0, &box,
                                    fb.pixels() + size_t(r.y0) * size_t(fb.stride()) + size_t(r.x0),
                                    UINT(fb.stride()), 0);
    };
    if (full) {
        upload(visible);
    } else {
        for (const DirtyRect& band : dirty.bands()) upload(band);
    }

    // Waits until the swap chain can take another frame, for at most 100 ms. The result is
    // ignored: after a timeout, or a wait ended early by an APC, the frame is drawn anyway.
    if (latencyHandle_) WaitForSingleObjectEx(latencyHandle_.get(), 100, TRUE);

    const TimingSlot& slot = timing_[timingSlotToWrite(frameCount_)];
    // A timestamp query has only an End, while the disjoint query brackets both stamps and later
    // tells whether their clock was steady. The uploads come earlier, so the measured span covers
    // the draw alone.
    if (queriesReady_) {
        context_->Begin(slot.disjoint.get());
        context_->End(slot.begin.get());
    }
    // All state is set again for each frame, because a flip-model Present unbinds the back buffer
    // and resize clears the context.
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, float(swapWidth_), float(swapHeight_), 0.0f, 1.0f};
    context_->RSSetViewports(1, &viewport);
    ID3D11RenderTargetView* target = renderTarget_.get();
    context_->OMSetRenderTargets(1, &target, nullptr);
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->IASetInputLayout(nullptr);
    context_->VSSetShader(vertexShader_.get(), nullptr, 0);
    context_->PSSetShader(pixelShader_.get(), nullptr, 0);
    ID3D11Buffer* constants = params_.get();
    context_->PSSetConstantBuffers(0, 1, &constants);
    // The order matches the shader's registers: the index texture is t0, the palette t1.
    ID3D11ShaderResourceView* views[] = {textureView_.get(), paletteView_.get()};
    context_->PSSetShaderResources(0, 2, views);
    // No vertex buffer is bound: VSMain turns ids 0, 1 and 2 into (-1, 1), (3, 1) and (-1, -3),
    // one triangle that covers the whole window. PSMain paints the borders black, so no clear is
    // needed.
    context_->Draw(3, 0);
    if (queriesReady_) {
        context_->End(slot.end.get());
        context_->End(slot.disjoint.get());
    }

    // Interval 1 ties the frame to the vertical blank; 0 does not wait for it.
    const HRESULT hr = swapChain_->Present(vsync_ ? 1 : 0, 0);
    // Counted before readGpuTime, which picks its slot from the number of frames already
    // presented, and counted even when Present failed.
    ++frameCount_;
    readGpuTime();
    return resultOf(hr);
}

void D3D11Presenter::readGpuTime() {
    const int32_t index = timingSlotToRead(frameCount_);
    if (!queriesReady_ || index < 0) return;
    // Two frames old and read without a flush, so the read never waits for the GPU.
    const TimingSlot& slot = timing_[index];
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT clock{};
    UINT64 begin = 0, end = 0;
    // If any of the three results is not ready, this reading is skipped and the previous time
    // stays.
    if (context_->GetData(slot.disjoint.get(), &clock, sizeof clock, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK ||
        context_->GetData(slot.begin.get(), &begin, sizeof begin, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK ||
        context_->GetData(slot.end.get(), &end, sizeof end, D3D11_ASYNC_GETDATA_DONOTFLUSH) != S_OK)
        return;
    const double ms = timestampMilliseconds(begin, end, clock.Frequency, clock.Disjoint);
    // A negative time marks an unusable measurement and does not replace the last good one.
    if (ms >= 0.0) gpuMilliseconds_ = ms;
}

// Turns the result of Present into the caller's terms and logs failures. For a lost device the
// device itself is asked for the reason, since Present's code alone does not tell the cause.
PresentResult D3D11Presenter::resultOf(HRESULT hr) {
    const PresentResult result = presentResultOf(uint32_t(hr));
    if (result == PresentResult::DeviceLost)
        logLine(L"d3d11: device lost 0x%08X reason 0x%08X", unsigned(hr), unsigned(device_->GetDeviceRemovedReason()));
    else if (result == PresentResult::Failed)
        logLine(L"d3d11: Present failed 0x%08X", unsigned(hr));
    return result;
}

bool D3D11Presenter::waitForVBlank() {
    if (!swapChain_) return false;
    // The output is looked up once and kept until resize or releaseAll drops it. False tells the
    // caller that no wait took place.
    if (!output_ && FAILED(swapChain_->GetContainingOutput(output_.put()))) return false;
    return SUCCEEDED(output_->WaitForVBlank());
}

}  // namespace

DXGI_SWAP_CHAIN_DESC1 flipSwapChainDesc(int32_t width, int32_t height, UINT flags) {
    DXGI_SWAP_CHAIN_DESC1 desc{};
    // DXGI would replace a 0 with the window's own size; raising it to 1 keeps the size explicit.
    desc.Width = UINT(std::max(width, 1));
    desc.Height = UINT(std::max(height, 1));
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    // Flip-model chains allow no multisampling and need at least two buffers.
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    // Shows the buffer unstretched while its size differs from the window's, so the whole-number
    // pixel scale is not blurred during a resize.
    desc.Scaling = DXGI_SCALING_NONE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    desc.Flags = flags;
    return desc;
}

// Only stores the choice: no library is loaded and no device made before init, which has to
// succeed before present can draw.
std::unique_ptr<Presenter> createD3D11Presenter(const D3D11DeviceChoice& choice) {
    return std::make_unique<D3D11Presenter>(choice);
}

std::unique_ptr<Presenter> createD3D11Presenter() { return createD3D11Presenter(D3D11DeviceChoice{}); }

}  // namespace quillmoor
