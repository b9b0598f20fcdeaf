// The system's half of the diagnostics report: every query in one place,
// each failure turned into the record's "unknown" form.
#include <windows.h>
#include <dxgi.h>

#include <cwchar>

#include "common/folders.h"
#include "common/platform.h"
#include "common/system_library_win.h"
#include "common/system_text.h"
#include "common/win_owners.h"
#include "present/monitors_win.h"
#include "reports/diagnostics_report.h"
#include "sched/create_scheduler.h"
#include "sched/worker_pool.h"
#include "settings/settings_store.h"

namespace quillmoor {

namespace {

// The system's fixed-size name arrays need not end with a null character.
template <size_t N>
std::wstring boundedText(const WCHAR (&text)[N]) {
    return std::wstring(text, wcsnlen(text, N));
}

// A calibrated scheduler exactly as a saver run makes one, then gone again,
// the scheduler before the pool it borrows.
void describeScheduler(DiagnosticsFacts& facts) {
    SchedulerRun run = createScheduler(facts.settings);
    if (run.scheduler && run.pool) {
        facts.schedulerDescription = run.scheduler->description();
        facts.poolWorkers = run.pool->workerCount();
    } else {
        facts.schedulerDescription = L"No worker pool: each swarm runs on one thread";
    }
    run.scheduler.reset();
    run.pool.reset();
}

std::vector<OutputFacts> adapterOutputs(IDXGIAdapter1* adapter) {
    std::vector<OutputFacts> outputs;
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIOutput> output;
        if (FAILED(adapter->EnumOutputs(index, output.put()))) break;
        DXGI_OUTPUT_DESC desc{};
        if (FAILED(output->GetDesc(&desc))) continue;
        const RECT& d = desc.DesktopCoordinates;
        outputs.push_back({boundedText(desc.DeviceName), {d.left, d.top, d.right, d.bottom}});
    }
    return outputs;
}

// dxgi.dll is loaded here rather than imported, as the Direct3D presenter
// does with its libraries; its interfaces are all released before it goes.
std::vector<AdapterFacts> graphicsAdapters() {
    std::vector<AdapterFacts> adapters;
    const UniqueModule dxgi = loadSystemLibrary(L"dxgi.dll");
    using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);
    const auto createFactory = moduleFunction<CreateFactoryFn>(dxgi.get(), "CreateDXGIFactory1");
    ComPtr<IDXGIFactory1> factory;
    if (!createFactory || FAILED(createFactory(__uuidof(IDXGIFactory1), factory.put()))) return adapters;
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> adapter;
        if (FAILED(factory->EnumAdapters1(index, adapter.put()))) break;
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc))) continue;
        adapters.push_back({boundedText(desc.Description), uint64_t(desc.DedicatedVideoMemory),
                            (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0, adapterOutputs(adapter.get())});
    }
    return adapters;
}

// A file told apart from every other by its volume and index, so that a
// short (8.3) form or another spelling of the same path still matches.
struct FileIdentity {
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> fileIdentity(const std::wstring& path) {
    const UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

SaverFile saverFile(const std::wstring& path, const std::wstring& executable) {
    const std::optional<FileIdentity> named = fileIdentity(path);
    if (!named) return SaverFile::Missing;
    return named == fileIdentity(executable) ? SaverFile::ThisProgram : SaverFile::AnotherFile;
}

// The folder the installer put its uninstall entry's files in (packaging/quillmoor.nsi).
std::optional<std::wstring> installLocation() {
    wchar_t text[MAX_PATH + 1] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmoor",
                     L"InstallLocation", RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text, wcsnlen(text, bytes / sizeof(wchar_t)));
}

// Strings only, at most 1024 bytes with the terminating null: a value of
// another type or a longer one counts as not set.
std::optional<std::wstring> desktopValue(const wchar_t* name) {
    wchar_t text[512] = {};
    DWORD bytes = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text, wcsnlen(text, bytes / sizeof(wchar_t)));
}

}  // namespace

DiagnosticsFacts collectDiagnostics() {
    DiagnosticsFacts facts;
    facts.executable = modulePath();
    facts.windowsVersion = windowsVersionText();
    facts.features = cpuFeatures();
    facts.topology = cpuTopology();
    facts.settings = loadSettings(false);
    describeScheduler(facts);
    facts.power = platform::powerStatus();
    facts.monitors = enumerateMonitors();
    facts.adapters = graphicsAdapters();
    facts.screenSaverExe = desktopValue(L"SCRNSAVE.EXE");
    if (facts.screenSaverExe) facts.screenSaverFile = saverFile(*facts.screenSaverExe, facts.executable);
    facts.installLocation = installLocation();
    facts.screenSaveActive = desktopValue(L"ScreenSaveActive");
    facts.screenSaveTimeOut = desktopValue(L"ScreenSaveTimeOut");
    facts.screenSaverIsSecure = desktopValue(L"ScreenSaverIsSecure");
    facts.logFolder = appDataFolder();
    return facts;
}

}  // namespace quillmoor
