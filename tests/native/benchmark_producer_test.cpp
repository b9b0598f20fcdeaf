#include "reports/benchmark_producer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoor {
namespace {

struct Recorder {
    std::vector<std::wstring> events;

    BenchmarkPart part(const wchar_t* name) {
        return [this, name](bool quick, const ProgressCallback& progress) {
            events.push_back(std::wstring(name) + (quick ? L" quick" : L" full"));
            if (progress) progress(std::wstring(name) + L" running");
            return std::wstring(name) + L" text\n";
        };
    }
};

TEST(BenchmarkProducer, PartsInOrderAndThePresentationLeftOutOnRequest) {
    const struct {
        bool quick, cpuOnly, withCallback;
        std::vector<std::wstring> events;
        const wchar_t* text;
    } cases[] = {
        {false, false, true,
         {L"cpu full", L"status cpu running",
          L"status Presentation (the screen shows the swarm for a few seconds)\u2026", L"presentation full",
          L"status presentation running"},
         L"cpu text\npresentation text\n"},
        {true, true, true, {L"cpu quick", L"status cpu running"}, L"cpu text\n"},
        {true, false, false, {L"cpu quick", L"presentation quick"}, L"cpu text\npresentation text\n"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        const ReportProducer producer =
            benchmarkProducer({recorder.part(L"cpu"), recorder.part(L"presentation")}, c.quick, c.cpuOnly);
        ProgressCallback progress;
        if (c.withCallback)
            progress = [&recorder](const std::wstring& status) { recorder.events.push_back(L"status " + status); };
        EXPECT_EQ(producer(progress), c.text);
        EXPECT_EQ(recorder.events, c.events);
    }
}

}  // namespace
}  // namespace quillmoor
