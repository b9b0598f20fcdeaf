/*
 * Runs whole argument lists through parseCommandLine and compares the result with an expected
 * record, then checks splitSwitch, parseBoundedInt and the usage text on their own. Expected
 * records start from a default CommandLine: mode sets the launch mode, with edits a copy, and
 * usage adds the error text. A case therefore states just what differs from the defaults, and a
 * rejected option is checked by its field still having the default.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

struct ParseCase {
    const char* name;
    std::vector<std::wstring> arguments;
    CommandLine expected;
};

CommandLine mode(LaunchMode m) {
    CommandLine line;
    line.mode = m;
    return line;
}

// The record is taken by value and handed back, so calls can be nested without changing a shared
// base. The edit must take its parameter by reference, or its change is lost.
CommandLine with(CommandLine line, auto edit) {
    edit(line);
    return line;
}

CommandLine usage(const std::wstring& error) {
    return with(mode(LaunchMode::Usage), [&](CommandLine& l) { l.error = error; });
}

// The error text is compared character by character, so a reworded message in the parser has to be
// changed here too.
const std::wstring noHandle = L"/p requires a parent window handle";
const std::wstring noFile = L"/capture requires a file name: /capture:out.png";

// EXPECT instead of ASSERT lets one failing case report each field that differs. A field added to
// CommandLine needs its own line here, or the table won't notice it.
void expectEqual(const CommandLine& a, const CommandLine& b) {
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.parentWindow, b.parentWindow);
    EXPECT_EQ(a.monitor, b.monitor);
    EXPECT_EQ(a.fullScreen, b.fullScreen);
    EXPECT_EQ(a.pending, b.pending);
    EXPECT_EQ(a.quick, b.quick);
    EXPECT_EQ(a.cpuOnly, b.cpuOnly);
    EXPECT_EQ(a.span, b.span);
    EXPECT_EQ(a.outputPath, b.outputPath);
    EXPECT_EQ(a.capturePath, b.capturePath);
    EXPECT_EQ(a.ticks, b.ticks);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.error, b.error);
}

TEST(ParseCommandLine, Table) {
    // Handles are 64 bits wide. The overflow case uses 18446744073709551616, which is 2 to the
    // power 64 and so the first number that no longer fits.
    const auto preview = [](uint64_t h) {
        return with(mode(LaunchMode::Preview), [=](CommandLine& l) { l.parentWindow = h; });
    };
    const auto configure = [](uint64_t h) {
        return with(mode(LaunchMode::Configure), [=](CommandLine& l) { l.parentWindow = h; });
    };
    // -1 stands for no particular monitor. A bad number such as /watch:64 or /watch:x ends there
    // too and still starts Watch mode, unlike a bad handle after /p, which gives the usage text.
    const auto watch = [](int32_t m) {
        return with(mode(LaunchMode::Watch), [=](CommandLine& l) { l.monitor = m; });
    };
    // Bad values are treated differently by option. /c:junk stays in Configure with handle 0,
    // while /p with junk, zero, a sign or an overflow turns into Usage. A bad /size or /ticks
    // leaves the defaults and the mode alone: /ticks:10000000 is taken, 10000001 is not. A
    // separate argument after /c is consumed when it is a number (1234), but /pending stays an
    // option of its own.
    const ParseCase cases[] = {
        {"no arguments", {}, mode(LaunchMode::Configure)},
        {"/S", {L"/S"}, mode(LaunchMode::Saver)},
        {"-s", {L"-s"}, mode(LaunchMode::Saver)},
        {"bare s", {L"s"}, mode(LaunchMode::Saver)},
        {"/Watch:2", {L"/Watch:2"}, watch(2)},
        {"/w", {L"/w"}, watch(-1)},
        {"/c:0x1A2B", {L"/c:0x1A2B"}, configure(0x1A2B)},
        {"/c:junk", {L"/c:junk"}, configure(0)},
        {"/c 1234 consumed", {L"/c", L"1234"}, configure(1234)},
        {"/c then sub-option", {L"/c", L"/pending"}, with(configure(0), [](CommandLine& l) { l.pending = true; })},
        {"/p 1234", {L"/p", L"1234"}, preview(1234)},
        {"/p:1234", {L"/p:1234"}, preview(1234)},
        {"/l:0X10", {L"/l:0X10"}, preview(16)},
        {"/p handle with blanks", {L"/p", L" 77 "}, preview(77)},
        {"/p alone", {L"/p"}, usage(noHandle)},
        {"/p:0", {L"/p:0"}, usage(noHandle)},
        {"/p:-5", {L"/p:-5"}, usage(noHandle)},
        {"/p:+5", {L"/p:+5"}, usage(noHandle)},
        {"/p abc", {L"/p", L"abc"}, usage(noHandle)},
        {"/p overflow", {L"/p:18446744073709551616"}, usage(noHandle)},
        {"/p 1234 /pending", {L"/p", L"1234", L"/pending"}, with(preview(1234), [](CommandLine& l) { l.pending = true; })},
        {"/watch:64", {L"/watch:64"}, watch(-1)},
        {"/watch:x", {L"/watch:x"}, watch(-1)},
        {"/watch /monitor:3", {L"/watch", L"/monitor:3"}, watch(3)},
        {"later bad monitor kept", {L"/watch", L"/monitor:3", L"/monitor:99"}, watch(3)},
        {"last valid monitor", {L"/watch", L"/monitor:3", L"/monitor:5"}, watch(5)},
        {"/watch /f /fullscreen", {L"/watch", L"/F"}, with(watch(-1), [](CommandLine& l) { l.fullScreen = true; })},
        {"/capture alone", {L"/capture"}, usage(noFile)},
        {"/capture: empty", {L"/capture:"}, usage(noFile)},
        {"/capture keeps case, bad ticks and size",
         {L"/capture:Out.PNG", L"/ticks:0", L"/size:800x"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"Out.PNG"; })},
        {"/capture path with colon",
         {L"/capture:C:\\x.png", L"/ticks:10000000"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"C:\\x.png"; l.ticks = 10000000; })},
        {"/size:640X480",
         {L"/capture:a.png", L"/size:640X480"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"a.png"; l.width = 640; l.height = 480; })},
        {"/capture of the span world",
         {L"/capture:a.gif", L"/SPAN", L"/size:3000x900"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) {
             l.capturePath = L"a.gif";
             l.span = true;
             l.width = 3000;
             l.height = 900;
         })},
        {"/size:0x480", {L"/capture:a.png", L"/size:0x480"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"a.png"; })},
        {"/size:16385x10", {L"/capture:a.png", L"/size:16385x10"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"a.png"; })},
        {"/ticks:10000001", {L"/capture:a.png", L"/ticks:10000001"},
         with(mode(LaunchMode::Capture), [](CommandLine& l) { l.capturePath = L"a.png"; })},
        {"/bench is not benchmark", {L"/bench"}, usage(L"Unknown option: /bench")},
        {"unknown keeps text", {L"-Xyz:Q"}, usage(L"Unknown option: -Xyz:Q")},
        {"/a", {L"/a"}, mode(LaunchMode::PasswordChange)},
        {"/s /verbose ignored", {L"/s", L"/verbose"}, mode(LaunchMode::Saver)},
        {"/benchmark options",
         {L"/benchmark", L"/quick", L"/cpu", L"/out:R.md"},
         with(mode(LaunchMode::Benchmark), [](CommandLine& l) { l.quick = l.cpuOnly = true; l.outputPath = L"R.md"; })},
        {"/diag /out: empty", {L"/diag", L"/out:"}, mode(LaunchMode::Diagnostics)},
        {"/diagnostics", {L"/diagnostics"}, mode(LaunchMode::Diagnostics)},
    };
    for (const ParseCase& c : cases) {
        // The expectations sit in expectEqual, so without the trace a failure would not tell which
        // case it came from.
        SCOPED_TRACE(c.name);
        expectEqual(parseCommandLine(c.arguments), c.expected);
    }
}

TEST(SplitSwitch, PrefixNameAndValue) {
    // The split is at the first colon, so the one after Dir stays in the value. The name is
    // lowered for comparison; the value keeps its case because it may be a path.
    const Switch s = splitSwitch(L"/CaPture:Dir:\\File.PNG");
    EXPECT_EQ(s.name, L"capture");
    EXPECT_EQ(s.value, L"Dir:\\File.PNG");
    EXPECT_EQ(splitSwitch(L"-S").name, L"s");
    EXPECT_EQ(splitSwitch(L"").name, L"");
    EXPECT_EQ(splitSwitch(L"//x").name, L"/x");  // only one prefix character goes
}

TEST(ParseBoundedInt, Limits) {
    EXPECT_EQ(parseBoundedInt(L"1", 1, 5), 1);
    EXPECT_EQ(parseBoundedInt(L"5", 1, 5), 5);
    // Both bounds belong to the range: 5 passes, 6 does not. A refusal is an empty optional and
    // not a clamped 5, so callers can keep their default.
    EXPECT_EQ(parseBoundedInt(L"6", 1, 5), std::nullopt);
    EXPECT_EQ(parseBoundedInt(L"", 1, 5), std::nullopt);
    EXPECT_EQ(parseBoundedInt(L"3a", 1, 5), std::nullopt);
    // Twenty nines exceed even 64 bits; the number must be refused and not wrap round into 1..5.
    EXPECT_EQ(parseBoundedInt(L"99999999999999999999", 1, 5), std::nullopt);
}

// Both captures are named, the GIF's last, with no line break after it.
TEST(UsageText, NamesBothCaptures) {
    const std::wstring text = usageText;
    EXPECT_TRUE(text.starts_with(L"\n\nUsage:\n"));
    EXPECT_TRUE(text.ends_with(L"  /capture:file.png [/ticks:N] [/size:WxH] [/span]\n"
                               L"  /capture:file.gif [/ticks:N] [/size:WxH] [/span]"));
}

}  // namespace
}  // namespace quillmoor
