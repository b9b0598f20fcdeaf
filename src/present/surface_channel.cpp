/*
 * Carries requests and state between the UI side and the render thread, so that neither waits for
 * the other's work. Single values such as the size, the mouse and the tick rate are atomics that
 * the next write replaces. Paths and recording requests sit in slots behind a mutex, and the
 * render thread empties a slot by swapping, which hands each request out once. Recordings carry
 * ids because the render thread's report of an end can cross with a new start.
 */
#include "present/surface_channel.h"

#include <algorithm>
#include <utility>

namespace quillmoor {

int64_t encodeMouse(bool active, int32_t x, int32_t y) {
    if (!active) return kNoMouse;
    // Going through uint32_t keeps the sign bits of a negative y out of x's half: x = 1, y = -2
    // gives 0x00000001FFFFFFFE.
    return int64_t((uint64_t(uint32_t(x)) << 32) | uint32_t(y));
}

std::optional<ClientPoint> decodeMouse(int64_t word) {
    if (word == kNoMouse) return std::nullopt;
    return ClientPoint{int32_t(uint32_t(uint64_t(word) >> 32)), int32_t(uint32_t(uint64_t(word)))};
}

void SurfaceChannel::storeClientSize(int32_t width, int32_t height, uint32_t dpi) {
    clientWidth_.exchange(width);
    clientHeight_.exchange(height);
    dpi_.exchange(dpi);
}

void SurfaceChannel::setClientSize(int32_t width, int32_t height, uint32_t dpi) {
    storeClientSize(width, height, dpi);
    resizeGeneration_.fetch_add(1);
}

void SurfaceChannel::setMousePosition(bool active, int32_t x, int32_t y) { mouse_.store(encodeMouse(active, x, y)); }

void SurfaceChannel::requestCapture(const std::wstring& path) {
    std::wstring copy = path;  // allocated outside the lock
    std::lock_guard lock(captureMutex_);
    // copy was declared before the lock, so the replaced path it now holds is freed after the
    // mutex is released.
    capturePath_.swap(copy);
}

bool SurfaceChannel::toggleRecording(const std::wstring& path) {
    std::wstring copy = path;
    std::lock_guard lock(recordingMutex_);
    if (recordingWanted_.load()) {
        recordingRequest_.end = true;
        // Drops a start that was not taken yet, so it never begins. end is set even then, as this
        // side does not know whether it was taken.
        recordingRequest_.start.clear();
        recordingWanted_.store(false);
        return false;
    }
    // A pending end stays set: stopping and starting again between two looks gives one request
    // with both.
    recordingRequest_.start.swap(copy);
    recordingRequest_.id = ++lastRecordingId_;
    recordingWanted_.store(true);
    return true;
}

void SurfaceChannel::endRecording() {
    std::lock_guard lock(recordingMutex_);
    if (!recordingWanted_.load()) return;
    recordingRequest_.end = true;
    recordingRequest_.start.clear();
    recordingWanted_.store(false);
}

bool SurfaceChannel::recording() const { return recordingWanted_.load(); }

RecordingRequest SurfaceChannel::takeRecordingRequest() {
    RecordingRequest request;
    std::lock_guard lock(recordingMutex_);
    std::swap(request, recordingRequest_);
    return request;
}

void SurfaceChannel::recordingEnded(uint64_t id) {
    std::lock_guard lock(recordingMutex_);
    // A later start, taken or not, is still wanted.
    if (id == lastRecordingId_) recordingWanted_.store(false);
}

void SurfaceChannel::requestStop() { stop_.store(true); }

std::wstring SurfaceChannel::presenterName() const {
    std::lock_guard lock(statusMutex_);
    return status_;
}

bool SurfaceChannel::failed() const { return failed_.load(); }
uint64_t SurfaceChannel::framesPresented() const { return framesPresented_.load(); }
uint64_t SurfaceChannel::ticksRun() const { return ticksRun_.load(); }
double SurfaceChannel::presentMsAverage() const { return presentMsAverage_.load(); }
double SurfaceChannel::gpuMs() const { return gpuMs_.load(); }

uint64_t SurfaceChannel::generation() const { return resizeGeneration_.load(); }

ClientSize SurfaceChannel::clientSize() const {
    ClientSize size;
    size.generation = resizeGeneration_.load();
    size.width = clientWidth_.load();
    size.height = clientHeight_.load();
    size.dpi = dpi_.load();
    return size;
}

std::optional<ClientPoint> SurfaceChannel::mousePosition() const { return decodeMouse(mouse_.load()); }

std::wstring SurfaceChannel::takeCapture() {
    std::wstring path;
    std::lock_guard lock(captureMutex_);
    path.swap(capturePath_);
    return path;
}

bool SurfaceChannel::stopRequested() const { return stop_.load(); }
// The clamp keeps 0 free to mean that no rate was asked for: 0 is stored as 1, 5000 as 1000.
void SurfaceChannel::setTickRate(int32_t hz) { tickRate_.store(std::clamp(hz, 1, 1000)); }
int32_t SurfaceChannel::tickRate() const { return tickRate_.load(); }
void SurfaceChannel::setFailed() { failed_.exchange(true); }

void SurfaceChannel::setStatus(const std::wstring& text) {
    std::wstring copy = text;
    std::lock_guard lock(statusMutex_);
    status_.swap(copy);
}

void SurfaceChannel::recordTicks(int32_t n) { ticksRun_.fetch_add(uint64_t(n)); }

void SurfaceChannel::recordPresent(double averageMs, double gpuMs) {
    presentMsAverage_.exchange(averageMs);
    gpuMs_.exchange(gpuMs);
    // Counted last, so that a reader who sees the new count finds averages at least as new.
    framesPresented_.fetch_add(1);
}

}  // namespace quillmoor
