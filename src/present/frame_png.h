#pragma once
// Writes an indexed frame as a 32-bit opaque PNG through the Windows Imaging Component.
#include <cstdint>
#include <string>

#include "raster/expand_kernels.h"

namespace quillmoor {

class Engine;

struct IndexedFrame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t pitch = 0;  // bytes from one row to the next
    const uint8_t* pixels = nullptr;
    const uint32_t* palette = nullptr;  // 256 entries, 0x00RRGGBB
};

// True only when the whole file was written and committed; otherwise the
// thread's last error says why (a system error code, or WIC's HRESULT).
bool writeIndexedPng(const IndexedFrame& frame, const std::wstring& path, ExpandFn expand);
bool writeFramePng(const Engine& engine, const std::wstring& path, ExpandFn expand);

}  // namespace quillmoor
