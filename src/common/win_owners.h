#pragma once
// One small owner type per Windows handle kind, so every lifetime is visible
// where the owner is declared. Each kind counts its live objects, which lets
// tests show that thousands of create/destroy cycles leak nothing.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace quillmoor {

template <typename Traits>
class UniqueOwner {
public:
    using Handle = typename Traits::Handle;

    UniqueOwner() = default;
    explicit UniqueOwner(Handle handle) : handle_(handle) {
        if (valid()) live_.fetch_add(1, std::memory_order_relaxed);
    }
    ~UniqueOwner() { reset(); }
    UniqueOwner(UniqueOwner&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::invalid());
        }
        return *this;
    }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;

    void reset(Handle handle = Traits::invalid()) {
        if (valid()) {
            Traits::close(handle_);
            live_.fetch_sub(1, std::memory_order_relaxed);
        }
        handle_ = handle;
        if (valid()) live_.fetch_add(1, std::memory_order_relaxed);
    }
    Handle get() const { return handle_; }
    bool valid() const { return handle_ != Traits::invalid(); }
    explicit operator bool() const { return valid(); }

    // Objects of this kind alive in the process.
    static int64_t liveCount() { return live_.load(std::memory_order_relaxed); }

private:
    Handle handle_ = Traits::invalid();
    static inline std::atomic<int64_t> live_{0};
};

struct KernelHandleTraits {  // events, timers, threads, processes, mutexes
    using Handle = HANDLE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFileW reports failure as INVALID_HANDLE_VALUE
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { RegCloseKey(h); }
};
struct GdiObjectTraits {  // bitmaps, brushes, fonts, pens
    using Handle = HGDIOBJ;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { DeleteObject(h); }
};
struct MemoryDcTraits {  // from CreateCompatibleDC
    using Handle = HDC;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { DeleteDC(h); }
};
struct ModuleTraits {  // from LoadLibraryExW
    using Handle = HMODULE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { FreeLibrary(h); }
};

using UniqueHandle = UniqueOwner<KernelHandleTraits>;
using UniqueFile = UniqueOwner<FileHandleTraits>;
using UniqueRegKey = UniqueOwner<RegistryKeyTraits>;
using UniqueGdiObject = UniqueOwner<GdiObjectTraits>;
using UniqueMemoryDc = UniqueOwner<MemoryDcTraits>;
using UniqueModule = UniqueOwner<ModuleTraits>;

// A window's device context, released to its window.
class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// COM pointers that hold an object, over every interface type.
inline std::atomic<int64_t> comPointersLive{0};
inline int64_t comLiveCount() { return comPointersLive.load(std::memory_order_relaxed); }

// A COM interface pointer; Release on reset or destruction. Owners that hold
// several release them explicitly, in reverse order of creation.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    void reset() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
            comPointersLive.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // The slot a creation function writes to; what it wrote is counted at
    // the end of the call's full expression.
    class Slot {
    public:
        explicit Slot(ComPtr& owner) : owner_(owner) {}
        ~Slot() {
            if (owner_.p_) comPointersLive.fetch_add(1, std::memory_order_relaxed);
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        operator T**() { return &owner_.p_; }
        operator void**() { return reinterpret_cast<void**>(&owner_.p_); }

    private:
        ComPtr& owner_;
    };
    // For creation functions: releases what is held and hands out the slot.
    Slot put() {
        reset();
        return Slot(*this);
    }

private:
    T* p_ = nullptr;
};

}  // namespace quillmoor
