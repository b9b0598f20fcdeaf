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
bool writeConverted(PngEncoding& e, const WICPixelFormatGUID& format, UINT width, UINT height, UINT stride,
                    std::vector<uint32_t>& image) {
    const UINT bytes = stride * height;
    if (FAILED(e.factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, stride, bytes,
                                                 reinterpret_cast<BYTE*>(image.data()), e.bitmap.put())))
        return false;
    if (FAILED(e.factory->CreateFormatConverter(e.converter.put()))) return false;
    if (FAILED(e.converter->Initialize(e.bitmap.get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom)))
        return false;
    return SUCCEEDED(e.frame->WriteSource(e.converter.get(), nullptr));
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
        return false;
    }
    for (UINT y = 0; y < height; ++y)
        expand(frame.pixels + int64_t(y) * frame.pitch, image.data() + size_t(y) * width, width, frame.palette);
    finishExpansion();
    for (uint32_t& pixel : image) pixel |= 0xFF000000u;  // the palette's zero top byte becomes opaque alpha

    PngEncoding e;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                e.factory.put())))
        return false;
    if (FAILED(e.factory->CreateStream(e.stream.put()))) return false;
    if (FAILED(e.stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) return false;
    if (FAILED(e.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, e.encoder.put()))) return false;
    if (FAILED(e.encoder->Initialize(e.stream.get(), WICBitmapEncoderNoCache))) return false;
    if (FAILED(e.encoder->CreateNewFrame(e.frame.put(), nullptr))) return false;
    if (FAILED(e.frame->Initialize(nullptr))) return false;
    if (FAILED(e.frame->SetSize(width, height))) return false;

    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(e.frame->SetPixelFormat(&format))) return false;
    const UINT stride = width * 4;
    if (IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
        if (FAILED(e.frame->WritePixels(height, stride, stride * height, reinterpret_cast<BYTE*>(image.data()))))
            return false;
    } else if (!writeConverted(e, format, width, height, stride, image)) {
        return false;
    }
    return SUCCEEDED(e.frame->Commit()) && SUCCEEDED(e.encoder->Commit());
}

bool writeFramePng(const Engine& engine, const std::wstring& path, ExpandFn expand) {
    const Framebuffer& fb = engine.framebuffer();
    return writeIndexedPng({fb.width(), fb.height(), fb.stride(), fb.pixels(), engine.palette().colours.data()}, path, expand);
}

}  // namespace quillmoor
