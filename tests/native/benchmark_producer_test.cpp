#include "reports/benchmark_producer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmoor {
namespace {

struct Recorder {
    // Parts and callback hold a pointer to this object, so a Recorder must be declared before the
    // producer that uses it and must not move.
    std::vector<std::wstring> events;

    // A part that begins the given number of steps, each with a row, and
    // then adds its one section.
    BenchmarkPart part(const wchar_t* name, int32_t steps) {
        return [this, name, steps](bool quick, BenchmarkProgress& progress) {
            events.push_back(std::wstring(name) + (quick ? L" quick" : L" full"));
            for (int32_t i = 0; i < steps; ++i) {
                // beginStep moves on to the next number and stepStatus repeats the current one,
                // while the plain status below goes out without a prefix.
                progress.beginStep(std::wstring(name) + L" step\u2026");
                progress.stepStatus(L"row done");
            }
            progress.addSection(std::wstring(name) + L" text\n");
            progress.status(std::wstring(name) + L" done");
        };
    }
    ProgressCallback status() {
        return [this](const std::wstring& text) { events.push_back(L"status " + text); };
    }
};

TEST(BenchmarkProducer, StepsNumberedThroughBothParts) {
    Recorder recorder;
    // The screen part begins no step of its own; the producer announces the presentation before it
    // calls that part.
    const ReportProducer producer =
        benchmarkProducer({recorder.part(L"cpu", cpuBenchmarkSteps), recorder.part(L"screen", 0)}, false, false);
    EXPECT_EQ(producer({recorder.status(), {}}), L"cpu text\nscreen text\n");
    std::vector<std::wstring> events{L"cpu full"};
    for (int32_t i = 1; i <= cpuBenchmarkSteps; ++i) {
        // The 7 is the CPU steps plus one for the presentation, so a change of cpuBenchmarkSteps
        // has to be followed in these strings.
        const std::wstring prefix = L"status Step " + std::to_wstring(i) + L" of 7: ";
        events.push_back(prefix + L"cpu step\u2026");
        events.push_back(prefix + L"row done");
    }
    events.insert(events.end(), {L"status cpu done",
                                 L"status Step 7 of 7: Presentation (the screen shows the swarm for a few seconds)\u2026",
                                 L"screen full", L"status screen done"});
    EXPECT_EQ(recorder.events, events);
}

TEST(BenchmarkProducer, PartsInOrderAndThePresentationLeftOutOnRequest) {
    // The total is fixed while the number counts steps begun: the CPU part here begins only one,
    // so the presentation is step 2 of 7. Leaving it out lowers the total to 6. Each soFar entry
    // is the whole text up to then, not just the new section.
    const struct {
        bool quick, cpuOnly, withStatus;
        std::vector<std::wstring> events;
        std::vector<std::wstring> soFar;
        const wchar_t* text;
    } cases[] = {
        {false, false, true,
         {L"cpu full", L"status Step 1 of 7: cpu step\u2026", L"status Step 1 of 7: row done", L"status cpu done",
          L"status Step 2 of 7: Presentation (the screen shows the swarm for a few seconds)\u2026",
          L"presentation full", L"status presentation done"},
         {L"cpu text\n", L"cpu text\npresentation text\n"},
         L"cpu text\npresentation text\n"},
        {true, true, true,
         {L"cpu quick", L"status Step 1 of 6: cpu step\u2026", L"status Step 1 of 6: row done", L"status cpu done"},
         {L"cpu text\n"},
         L"cpu text\n"},
        {true, false, false, {L"cpu quick", L"presentation quick"}, {}, L"cpu text\npresentation text\n"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        std::vector<std::wstring> soFar;
        const ReportProducer producer =
            benchmarkProducer({recorder.part(L"cpu", 1), recorder.part(L"presentation", 0)}, c.quick, c.cpuOnly);
        ReportFeedback feedback;
        // Without this the callbacks stay empty, and the producer must still run both parts and
        // return the full text.
        if (c.withStatus) {
            feedback.status = recorder.status();
            feedback.soFar = [&soFar](const std::wstring& text) { soFar.push_back(text); };
        }
        EXPECT_EQ(producer(feedback), c.text);
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(soFar, c.soFar);
    }
}

}  // namespace
}  // namespace quillmoor
