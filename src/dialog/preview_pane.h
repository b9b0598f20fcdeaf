#pragma once
// Windows only: the settings dialog's live preview. A picture window in the
// dialog runs the edited values as a preview surface of this process, starts
// again when an edit changes the picture, and rests while nobody can see it.
#include <windows.h>

#include <functional>
#include <memory>

#include "sched/create_scheduler.h"
#include "settings/settings.h"

namespace quillmoor {

class Surface;

class PreviewPane {
public:
    // Creates the picture window inside the frame (a group box of the
    // dialog) and posts its start, so that the swarm starts after the dialog
    // has shown. values reads the edited settings; it is asked whenever the
    // pane may start again.
    PreviewPane(HWND dialog, HWND frame, std::function<Settings()> values);
    // Stops the swarm; the picture window goes with the dialog.
    ~PreviewPane();
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    // After an edit: typing starts the swarm again once the keys rest, a
    // button or a list at once; only when the picture changes.
    void follow(bool typing);
    // The swarm rests while the dialog is minimised or a modal window (a
    // message box, the colour chooser) holds it disabled.
    void setMinimised(bool minimised);
    void setBlocked(bool blocked);

    HWND window() const { return window_; }
    // How many swarms the pane has started.
    uint32_t restarts() const { return restarts_; }
    bool running() const { return surface_ != nullptr; }
    bool unavailable() const { return unavailable_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void begin();
    void restartIfChanged();
    void restart();
    void stop();
    void checkFailure();
    void paint();
    bool resting() const { return !started_ || minimised_ || blocked_; }

    HWND dialog_;
    HWND frame_;
    HWND window_ = nullptr;
    std::function<Settings()> values_;
    SchedulerRun run_;  // outlives the surface, which borrows its scheduler
    std::unique_ptr<Surface> surface_;
    Settings shown_;
    bool started_ = false;
    bool minimised_ = false;
    bool blocked_ = false;
    bool unavailable_ = false;
    uint32_t restarts_ = 0;
};

}  // namespace quillmoor
