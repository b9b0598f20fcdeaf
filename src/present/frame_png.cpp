#include "present/frame_png.h"

#include <windows.h>
#include <wincodec.h>

#include <new>
#include <vector>

#include "common/win_owners.h"
#include "engine/engine.h"

namespace quillmoor {

namespace {

// Every WIC object of one encoding, declared in the order of creation, so
// that they are released in the reverse order.
struct PngEncoding {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<IWICFormatConverter> converter;
};

// Writes the pixels in the encoder's own format when it does not take 32bppBGRA.
HRESULT writeConverted(PngEncoding& e, const WICPixelFormatGUID& format, UINT width, UINT height, UINT stride,
                       std::vector<uint32_t>& image) {
    const UINT bytes = stride * height;
    HRESULT hr;
    if (FAILED(hr = e.factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, stride, bytes,
                                                      reinterpret_cast<BYTE*>(image.data()), e.bitmap.put())) ||
        FAILED(hr = e.factory->CreateFormatConverter(e.converter.put())) ||
        FAILED(hr = e.converter->Initialize(e.bitmap.get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom)))
        return hr;
    return e.frame->WriteSource(e.converter.get(), nullptr);
}

// The first failure of the encoding, or S_OK once the file is committed.
HRESULT encodePng(std::vector<uint32_t>& image, UINT width, UINT height, const std::wstring& path) {
    PngEncoding e;
    HRESULT hr;
    if (FAILED(hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     e.factory.put())) ||
        FAILED(hr = e.factory->CreateStream(e.stream.put())) ||
        FAILED(hr = e.stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(hr = e.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, e.encoder.put())) ||
        FAILED(hr = e.encoder->Initialize(e.stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(hr = e.encoder->CreateNewFrame(e.frame.put(), nullptr)) || FAILED(hr = e.frame->Initialize(nullptr)) ||
        FAILED(hr = e.frame->SetSize(width, height)))
        return hr;

    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(hr = e.frame->SetPixelFormat(&format))) return hr;
    const UINT stride = width * 4;
    hr = IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)
             ? e.frame->WritePixels(height, stride, stride * height, reinterpret_cast<BYTE*>(image.data()))
             : writeConverted(e, format, width, height, stride, image);
    if (FAILED(hr) || FAILED(hr = e.frame->Commit())) return hr;
    return e.encoder->Commit();
}

}  // namespace

bool writeIndexedPng(const IndexedFrame& frame, const std::wstring& path, ExpandFn expand) {
    const UINT width = UINT(frame.width > 0 ? frame.width : 0);
    const UINT height = UINT(frame.height > 0 ? frame.height : 0);
    // Allocated before the file is opened, so that a failure leaves no file.
    std::vector<uint32_t> image;
    try {
        image.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (UINT y = 0; y < height; ++y)
        expand(frame.pixels + int64_t(y) * frame.pitch, image.data() + size_t(y) * width, width, frame.palette);
    finishExpansion();
    for (uint32_t& pixel : image) pixel |= 0xFF000000u;  // the palette's zero top byte becomes opaque alpha

    // Set once every WIC object is released, which may change the thread's error.
    const HRESULT hr = encodePng(image, width, height, path);
    if (SUCCEEDED(hr)) return true;
    SetLastError(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : DWORD(hr));
    return false;
}

bool writeFramePng(const Engine& engine, const std::wstring& path, ExpandFn expand) {
    const Framebuffer& fb = engine.framebuffer();
    return writeIndexedPng({fb.width(), fb.height(), fb.stride(), fb.pixels(), engine.palette().colours.data()}, path, expand);
}

}  // namespace quillmoor
