// Times a full-screen program on an X display as a user sees it: it starts the
// program, waits until every monitor shows its picture, optionally measures
// the program's processor time, presses a key with xdotool and waits until
// the desktop colour is back on every monitor and until the program has ended.
//   screen_watch ROOT_RRGGBB SWARM(0|1) CPU_SECONDS X,Y,W,H[;X,Y,W,H...] -- COMMAND...
// Prints "picture_ms cpu_percent hidden_ms exit_ms exit_code" (cpu_percent of one core; -1 when not measured).
// SWARM 1: a monitor shows its picture once it holds a pixel neither black nor
// the desktop colour; 0: once no probe point shows the desktop colour.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Rect {
    int x, y, w, h;
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

uint32_t pixelAt(XImage* image, int x, int y) { return uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu; }

// A 9 x 9 grid of probe points inside the rectangle.
bool desktopShowsEverywhere(Display* display, const Rect& r, uint32_t root) {
    for (int gy = 0; gy < 9; ++gy)
        for (int gx = 0; gx < 9; ++gx) {
            XImage* image = XGetImage(display, DefaultRootWindow(display), r.x + (2 * gx + 1) * r.w / 18,
                                      r.y + (2 * gy + 1) * r.h / 18, 1, 1, AllPlanes, ZPixmap);
            const bool isRoot = image && pixelAt(image, 0, 0) == root;
            if (image) XDestroyImage(image);
            if (!isRoot) return false;
        }
    return true;
}

bool desktopShowsNowhere(Display* display, const Rect& r, uint32_t root) {
    for (int gy = 0; gy < 9; ++gy)
        for (int gx = 0; gx < 9; ++gx) {
            XImage* image = XGetImage(display, DefaultRootWindow(display), r.x + (2 * gx + 1) * r.w / 18,
                                      r.y + (2 * gy + 1) * r.h / 18, 1, 1, AllPlanes, ZPixmap);
            const bool isRoot = !image || pixelAt(image, 0, 0) == root;
            if (image) XDestroyImage(image);
            if (isRoot) return false;
        }
    return true;
}

bool showsSwarm(Display* display, const Rect& r, uint32_t root) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    if (!image) return false;
    bool found = false;
    for (int y = 0; y < r.h && !found; ++y)
        for (int x = 0; x < r.w; ++x) {
            const uint32_t p = pixelAt(image, x, y);
            if (p != 0 && p != root) {
                found = true;
                break;
            }
        }
    XDestroyImage(image);
    return found;
}

// utime + stime of the process, in clock ticks.
long long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

pid_t spawn(std::vector<char*> argv) {
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

template <typename Done>
bool waitFor(Done done, double limitMs, Clock::time_point start) {
    while (!done()) {
        if (msSince(start) > limitMs) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::string(argv[5]) != "--") {
        std::fprintf(stderr, "usage: screen_watch ROOT_RRGGBB SWARM CPU_SECONDS RECTS -- COMMAND...\n");
        return 2;
    }
    const uint32_t root = uint32_t(std::strtoul(argv[1], nullptr, 16));
    const bool swarm = std::string(argv[2]) == "1";
    const double cpuSeconds = std::atof(argv[3]);
    std::vector<Rect> rects;
    std::istringstream list(argv[4]);
    std::string item;
    while (std::getline(list, item, ';')) {
        Rect r{};
        if (std::sscanf(item.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4) rects.push_back(r);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display || rects.empty()) return 2;

    const Clock::time_point started = Clock::now();
    const pid_t program = spawn(std::vector<char*>(argv + 6, argv + argc));
    if (program < 0) return 2;
    auto pictureEverywhere = [&] {
        for (const Rect& r : rects)
            if (!(swarm ? showsSwarm(display, r, root) && desktopShowsNowhere(display, r, root)
                        : desktopShowsNowhere(display, r, root)))
                return false;
        return true;
    };
    const bool pictured = waitFor(pictureEverywhere, 30000, started);
    const double pictureMs = pictured ? msSince(started) : -1;

    double cpuPercent = -1;
    if (pictured && cpuSeconds > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // past the start-up work
        const long long before = cpuTicks(program);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(cpuSeconds));
        const long long after = cpuTicks(program);
        cpuPercent = double(after - before) / double(sysconf(_SC_CLK_TCK)) / (msSince(from) / 1000.0) * 100.0;
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // past the mouse grace period
    }

    const Clock::time_point pressed = Clock::now();
    char xdotool[] = "xdotool", key[] = "key", space[] = "space";
    const pid_t keyer = spawn({xdotool, key, space});
    auto desktopEverywhere = [&] {
        for (const Rect& r : rects)
            if (!desktopShowsEverywhere(display, r, root)) return false;
        return true;
    };
    const double hiddenMs = waitFor(desktopEverywhere, 10000, pressed) ? msSince(pressed) : -1;
    int status = 0;
    double exitMs = -1;
    if (waitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 15000, pressed)) exitMs = msSince(pressed);
    else kill(program, SIGKILL), waitpid(program, &status, 0);
    if (keyer > 0) waitpid(keyer, nullptr, 0);
    std::printf("%.0f %.2f %.1f %.1f %d\n", pictureMs, cpuPercent, hiddenMs, exitMs,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    XCloseDisplay(display);
    return 0;
}
