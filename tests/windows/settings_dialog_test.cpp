// The settings dialog in this process, over fixture settings and monitors:
// what loading shows, what reading takes back, and which user actions count
// as edits (Apply). Needs a display.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "dialog/config_dialog.h"
#include "dialog/control_ids.h"
#include "dialog/dialog_actions.h"
#include "dialog/settings_pages.h"
#include "open_dialog.h"

namespace quillmoor {
namespace {

// The rectangle holds edges, not sizes: left 1920 and width 1280 give a right edge of 3200. Index
// 0 is the primary monitor, while device names count from 1, so index 1 is DISPLAY2.
MonitorInfo fixtureMonitor(uint64_t index, int32_t left, int32_t width, int32_t height) {
    MonitorInfo m;
    m.index = index;
    m.rect = {left, 0, left + width, height};
    m.primary = index == 0;
    m.deviceName = L"\\\\.\\DISPLAY" + std::to_wstring(index + 1);
    return m;
}

// One dialog over the settings and two fixture monitors, for one test.
class DialogFixture : public test::OpenDialog {
public:
    explicit DialogFixture(const Settings& settings)
        : OpenDialog(settings, {fixtureMonitor(0, 0, 1920, 1080), fixtureMonitor(1, 1920, 1280, 1024)}) {}

    // GetWindowTextW cuts the text at 255 characters, so a search in a longer one sees only its
    // beginning.
    std::wstring text(int id) const {
        wchar_t buffer[256] = {};
        GetWindowTextW(control(id), buffer, 256);
        return buffer;
    }
    // The result is -1 when nothing is selected.
    int selection(int id) const { return int(SendMessageW(control(id), CB_GETCURSEL, 0, 0)); }
    bool checked(int id) const { return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool enabled(int id) const { return IsWindowEnabled(control(id)) != FALSE; }
    bool applyEnabled() const { return IsWindowEnabled(GetDlgItem(dialog, IDC_APPLY)) != FALSE; }
    int listCount() const { return int(SendMessageW(control(IDC_PALETTE_LIST), LB_GETCOUNT, 0, 0)); }
};

// Stores values that the controls cannot show. Each is shown as one they can, and reading the
// controls then yields the shown value, not the stored one: a pixel scale of 12 shows as 8 and
// reads back as 8.
TEST(SettingsDialog, LoadShowsWhatTheControlsCanAndReadTakesItBack) {
    Settings s;
    s.PixelScale = 12;
    s.DisplayMode = 1;
    // This size ends up as item 0 of the list, which reads back as 0 by 0.
    s.HistoricalWidth = 2000;
    s.HistoricalHeight = 1500;
    // The fixture has monitors 0 and 1, so 3 ends at 1, the last of them.
    s.SelectedMonitor = 3;
    // Above 2147483647, the largest signed 32-bit number, so the seed survives only if it is
    // handled as unsigned both ways.
    s.Seed = 3000000000u;
    DialogFixture d(s);
    ASSERT_NE(d.dialog, nullptr);
    EXPECT_EQ(d.selection(IDC_PIXEL_SCALE), 8);
    EXPECT_EQ(d.text(IDC_PIXEL_SCALE), L"8\u00D7");
    EXPECT_EQ(d.selection(IDC_HISTORICAL_SIZE), 0);
    EXPECT_EQ(d.selection(IDC_SELECTED_MONITOR), 1);
    EXPECT_EQ(d.text(IDC_SEED), L"3000000000");
    // Filling the controls must not count as an edit, even where the shown value differs from the
    // stored one.
    EXPECT_FALSE(d.applyEnabled());
    EXPECT_EQ(d.state.currentPage, 0);

    readControls(d.state);
    EXPECT_EQ(d.state.current.PixelScale, 8);
    EXPECT_EQ(d.state.current.HistoricalWidth, 0);
    EXPECT_EQ(d.state.current.HistoricalHeight, 0);
    EXPECT_EQ(d.state.current.SelectedMonitor, 1);
    EXPECT_EQ(d.state.current.Seed, 3000000000u);

    EXPECT_NE(d.text(IDC_DISPLAY_INFO).find(L"Monitor 2: 1280\u00D71024"), std::wstring::npos);
    EXPECT_NE(d.text(IDC_HARDWARE_INFO).find(L"Worker threads for this profile: up to "), std::wstring::npos);
    EXPECT_NE(d.text(IDC_ATTRIBUTION).find(L"Quillmoor 1.1.0"), std::wstring::npos);
    wchar_t version[64] = {};
    GetDlgItemTextW(d.dialog, IDC_VERSION, version, 64);
    EXPECT_STREQ(version, L"Version 1.1.0");
}

// One user action on a fresh dialog with default settings, and what must hold afterwards.
struct ActionCase {
    const char* name;
    std::function<void(DialogFixture&)> act;
    bool apply;  // whether the action counts as an edit
    // May be null when the state of Apply is all there is to test.
    std::function<void(const DialogFixture&)> check;
};

// Apply starts disabled, so its state after the action tells whether the action counted as an
// edit. Changing tabs and reloading through loadControls must leave it disabled, although both
// change what the dialog shows.
TEST(SettingsDialogEdits, WhatCountsAsAnEdit) {
    using D = DialogFixture;
    const ActionCase cases[] = {
        {"typing the bee count", [](D& d) { d.type(IDC_BEES, L"500"); }, true,
         [](const D& d) {
             // The case does not call readControls: typing itself has to bring the number into
             // state.current and into the display text.
             EXPECT_EQ(d.state.current.Bees, 500);
             EXPECT_NE(d.text(IDC_DISPLAY_INFO).find(L"500 bees"), std::wstring::npos);
         }},
        {"choosing the selected item again", [](D& d) { d.choose(IDC_DENSITY, 0); }, true, nullptr},
        {"a tab change",
         [](D& d) { SendMessageW(d.state.tabs, TCM_SETCURFOCUS, 3, 0); }, false,
         [](const D& d) {
             // TCM_SETCURFOCUS also sends the tab control's change notifications, which
             // TCM_SETCURSEL would not, so the page switches as it does for a user.
             EXPECT_EQ(d.state.currentPage, 3);
             EXPECT_TRUE(IsWindowVisible(d.state.pages[3]));
             EXPECT_FALSE(IsWindowVisible(d.state.pages[0]));
         }},
        {"an xswarm variant enables XOR drawing unchecked, xlock unchecks it",
         [](D& d) {
             d.choose(IDC_VARIANT, 1);
             EXPECT_TRUE(d.enabled(IDC_XOR_DRAW));
             EXPECT_EQ(d.listCount(), 1) << "xswarm's historical colours: the white wasp alone";
             // Ticked here so that the return to variant 0 has a tick to clear; without it the
             // unchecked box at the end would prove nothing.
             d.click(IDC_XOR_DRAW);
             EXPECT_TRUE(d.checked(IDC_XOR_DRAW));
             d.choose(IDC_VARIANT, 0);
         },
         true,
         [](const D& d) {
             // The list held one entry under variant 1 and has to be refilled on the way back.
             EXPECT_EQ(d.listCount(), 64);
             EXPECT_FALSE(d.checked(IDC_XOR_DRAW));
             EXPECT_FALSE(d.enabled(IDC_XOR_DRAW));
             EXPECT_NE(d.text(IDC_SOURCE_TEXT).find(L"xlock"), std::wstring::npos);
         }},
        {"Remembered RGB", [](D& d) { d.click(IDC_PRESET_RGB); }, true,
         [](const D& d) {
             EXPECT_EQ(d.selection(IDC_COLOUR_PRESET), 1);
             EXPECT_TRUE(d.enabled(IDC_RGB_HOLD));
             EXPECT_FALSE(d.enabled(IDC_SATURATION));
             EXPECT_EQ(SendMessageW(pageControl(d.state, IDC_PALETTE_LIST), LB_GETCOUNT, 0, 0), 3);
         }},
        {"1992 Verified on xswarm 2.3 takes its historical values",
         [](D& d) {
             // The variant comes first because the preset button takes its numbers from the chosen
             // variant, here 20 bees.
             d.choose(IDC_VARIANT, 2);
             d.click(IDC_PRESET_VERIFIED);
         },
         true, [](const D& d) { EXPECT_EQ(d.text(IDC_BEES), L"20"); }},
        {"unticking the random seed enables the seed",
         [](D& d) { d.click(IDC_RANDOM_SEED); }, true,
         [](const D& d) { EXPECT_TRUE(d.enabled(IDC_SEED)); }},
        {"unticking drift disables its numbers",
         [](D& d) { d.click(IDC_DRIFT); }, true,
         [](const D& d) {
             // The loop relies on the drift controls having consecutive ids from the first to the
             // last named here; an id placed between them is checked too.
             for (int id = IDC_DRIFT_EVERY; id <= IDC_DRIFT_SECONDS_SPIN; ++id) EXPECT_FALSE(d.enabled(id)) << id;
         }},
        {"the Manual profile enables the worker count",
         [](D& d) { d.choose(IDC_PROFILE, 4); }, true,
         [](const D& d) { EXPECT_TRUE(d.enabled(IDC_MANUAL_WORKERS)); }},
        {"an arrow key beyond the range clamps",
         [](D& d) {
             // The typed number is twice the maximum. The key press then has to bring it down to
             // 1000000 instead of stepping on from 2000000.
             d.type(IDC_BEES, L"2000000");
             SendMessageW(pageControl(d.state, IDC_BEES), WM_KEYDOWN, VK_UP, 1);
         },
         true, [](const D& d) { EXPECT_EQ(d.text(IDC_BEES), L"1000000"); }},
        {"a programmatic reload", [](D& d) { loadControls(d.state); }, false, nullptr},
    };
    for (const ActionCase& c : cases) {
        // A new dialog for each case, so that Apply starts disabled again and no edit carries over
        // to the next case.
        DialogFixture d(Settings{});
        c.act(d);
        EXPECT_EQ(d.applyEnabled(), c.apply) << c.name;
        if (c.check) c.check(d);
    }
}

// Preset 3 is the custom palette. Its entries are distinct greys, 0x010101, 0x020202 and so on up
// to 0x404040 for 64, so a lost or reordered entry shows in a comparison. Zero entries leave the
// palette empty.
Settings customPalette(size_t entries, bool cycle) {
    Settings s;
    s.ColorPreset = 3;
    for (size_t i = 0; i < entries; ++i) s.CustomPalette.push_back(uint32_t(0x010101 * (i + 1)));
    s.PaletteCycle = cycle;
    return s;
}

// Another preset looked at and left again: the cycle box and what is read
// back keep the stored cycling; typed values count in a conversion.
TEST(SettingsDialogColours, LookingAtAnotherPresetKeepsTheCycling) {
    const struct {
        const char* name;
        Settings stored;
        int through;  // the preset looked at
        // What the cycle box shows under the preset looked at. In the first two cases this is the
        // opposite of the stored value, so a box state carried over into the custom palette would
        // be noticed.
        bool shownThere;
    } cases[] = {
        {"Custom cycling, through Monochrome", customPalette(3, true), 2, false},
        {"Custom still, through 1992 Historical", customPalette(3, false), 0, true},
        {"Custom cycling, through Remembered RGB", customPalette(3, true), 1, true},
    };
    for (const auto& c : cases) {
        DialogFixture d(c.stored);
        d.choose(IDC_COLOUR_PRESET, c.through);
        EXPECT_EQ(d.checked(IDC_PALETTE_CYCLE), c.shownThere) << c.name << ": the box shows the preset looked at";
        d.choose(IDC_COLOUR_PRESET, 3);
        EXPECT_EQ(d.checked(IDC_PALETTE_CYCLE), c.stored.PaletteCycle) << c.name;
        // Checks the saved values as well as the box, since the box could be right while the
        // settings had taken over the other preset's cycling.
        const Settings saved = collectAndValidate(d.state);
        EXPECT_EQ(saved.PaletteCycle, c.stored.PaletteCycle) << c.name;
        EXPECT_EQ(saved.CustomPalette, c.stored.CustomPalette) << c.name;
    }
}

TEST(SettingsDialogColours, UntickingTheCycleConvertsWithTheTypedHold) {
    Settings s;
    s.ColorPreset = 1;
    // Differs from the 50 typed below, so the result shows which of the two the conversion used.
    s.RgbHoldTicks = 21;
    DialogFixture d(s);
    d.type(IDC_RGB_HOLD, L"50");
    // Unticking under preset 1 turns it into a custom palette: the three colours are copied,
    // cycling goes off and the typed hold of 50 becomes the ticks per step.
    d.click(IDC_PALETTE_CYCLE);
    EXPECT_EQ(d.selection(IDC_COLOUR_PRESET), 3);
    EXPECT_FALSE(d.checked(IDC_PALETTE_CYCLE));
    EXPECT_EQ(d.text(IDC_TICKS_PER_STEP), L"50");
    EXPECT_EQ(d.state.current.TicksPerColorStep, 50);
    EXPECT_FALSE(d.state.current.PaletteCycle);
    EXPECT_EQ(d.state.current.RgbHoldTicks, 50);
    EXPECT_EQ(d.state.current.CustomPalette, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));
}

// A full palette: Add is disabled, and a command for it changes nothing.
TEST(SettingsDialogColours, AddOnAFullPaletteIsDisabledAndConvertsNothing) {
    {
        DialogFixture d{Settings{}};
        EXPECT_FALSE(d.enabled(IDC_PALETTE_ADD)) << "the 64-hue ramp";
        // Sent straight to the page, because a disabled button sends no command when clicked. This
        // tests that the handler itself refuses, not only that the button is grey.
        SendMessageW(d.state.pages[2], WM_COMMAND, MAKEWPARAM(IDC_PALETTE_ADD, BN_CLICKED),
                     LPARAM(d.control(IDC_PALETTE_ADD)));
        // A conversion would have selected preset 3 and filled the custom palette.
        EXPECT_EQ(d.selection(IDC_COLOUR_PRESET), 0);
        EXPECT_EQ(d.state.current.ColorPreset, 0);
        EXPECT_TRUE(d.state.current.CustomPalette.empty());
    }
    DialogFixture d(customPalette(64, true));
    EXPECT_FALSE(d.enabled(IDC_PALETTE_ADD));
    // LB_SETCURSEL sends no selection notification to the page, so Remove has to work from the
    // selection the list itself holds.
    SendMessageW(d.control(IDC_PALETTE_LIST), LB_SETCURSEL, 5, 0);
    d.click(IDC_PALETTE_REMOVE);
    EXPECT_EQ(d.listCount(), 63);
    EXPECT_TRUE(d.enabled(IDC_PALETTE_ADD)) << "room again after Remove";
    // Three colours leave room for more, while preset 0 below brings back the full 64.
    d.choose(IDC_COLOUR_PRESET, 1);
    EXPECT_TRUE(d.enabled(IDC_PALETTE_ADD)) << "Remembered RGB";
    d.choose(IDC_COLOUR_PRESET, 0);
    EXPECT_FALSE(d.enabled(IDC_PALETTE_ADD)) << "1992 Historical";
}

// Validation that corrects without a message (an empty custom palette gets
// a ramp) still shows what is saved.
TEST(SettingsDialogColours, ASilentCorrectionIsShown) {
    DialogFixture d(customPalette(0, true));
    EXPECT_EQ(d.listCount(), 1) << "the wasp colour over an empty palette";
    // Validation fills the empty palette, and the call must also refresh the list, or the user
    // would still see the single entry from before.
    const Settings saved = collectAndValidate(d.state);
    ASSERT_FALSE(saved.CustomPalette.empty());
    EXPECT_EQ(d.listCount(), int(saved.CustomPalette.size()));
    // The item data of each entry carries its colour as 0x00RRGGBB, the same form as in the
    // settings.
    EXPECT_EQ(uint32_t(SendMessageW(d.control(IDC_PALETTE_LIST), LB_GETITEMDATA, 0, 0)), saved.CustomPalette[0]);
}

// A 32-bit bitmap to draw list items into; pixels read as 0x00RRGGBB.
class ItemCanvas {
public:
    ItemCanvas(int width, int height) : width_(width) {
        BITMAPINFO info{};
        // The negative height stores the top row first, so y * width + x counts down from the top
        // as drawing coordinates do. At 32 bits a pixel the rows need no padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        dc_ = CreateCompatibleDC(nullptr);
        // The pixel memory belongs to the bitmap, so pixels_ is valid only until the bitmap is
        // deleted.
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        // Every pixel starts as the marker, so a test can tell where nothing was drawn.
        std::fill(pixels_, pixels_ + width * height, marker);
    }
    ~ItemCanvas() {
        // The bitmap must be out of the device context before it is deleted, so the old object
        // goes back in first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would release the same bitmap and device context a second time.
    ItemCanvas(const ItemCanvas&) = delete;
    ItemCanvas& operator=(const ItemCanvas&) = delete;
    HDC dc() const { return dc_; }
    uint32_t at(int x, int y) const { return pixels_[y * width_ + x] & 0xFFFFFFu; }
    static constexpr uint32_t marker = 0x00ABCDEF;

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// A COLORREF keeps red in its lowest byte, so red and blue change places to match ItemCanvas:
// 0x00D77800 becomes 0x0078D7.
uint32_t systemColour(int index) {
    const COLORREF c = GetSysColor(index);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TEST(PaletteList, ItemHeightAndSwatches) {
    Settings s;
    s.ColorPreset = 3;
    s.CustomPalette = {0xFF0000, 0x00FF00, 0x123456};
    DialogFixture d(s);
    ASSERT_NE(d.dialog, nullptr);
    const HWND page = d.state.pages[2];
    const HWND list = d.control(IDC_PALETTE_LIST);
    // Eleven dialog units, converted with the page's own font, so the expected height in pixels
    // follows the font and scaling of the machine.
    RECT units{0, 0, 0, 11};
    MapDialogRect(page, &units);
    MEASUREITEMSTRUCT measure{ODT_LISTBOX, IDC_PALETTE_LIST};
    // Asks the page directly, then compares with the height the list really uses, so a right
    // answer that never reached the list would fail.
    SendMessageW(page, WM_MEASUREITEM, IDC_PALETTE_LIST, LPARAM(&measure));
    EXPECT_EQ(int(measure.itemHeight), units.bottom);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), units.bottom);

    const int height = units.bottom, width = 160;
    // Sends the page the message a list box sends its owner, but with the canvas as the target and
    // the row at its top left corner.
    const auto draw = [&](ItemCanvas& canvas, UINT item, UINT itemState) {
        DRAWITEMSTRUCT entry{ODT_LISTBOX, IDC_PALETTE_LIST, item, ODA_DRAWENTIRE, itemState, list, canvas.dc(),
                             {0, 0, width, height}, 0};
        SendMessageW(page, WM_DRAWITEM, IDC_PALETTE_LIST, LPARAM(&entry));
    };
    ItemCanvas plain(width, height);
    draw(plain, 2, 0);
    // The swatch starts at column 2, leaves 2 pixels above and below and is twice as wide as high.
    // For a height of 20 it is 16 by 32 and fills columns 2 to 33, so this is 34, one past the
    // end.
    const int swatchRight = 2 + 2 * (height - 4);
    EXPECT_EQ(plain.at(2 + (height - 4), height / 2), 0x123456u) << "swatch centre";
    EXPECT_EQ(plain.at(2, height / 2), systemColour(COLOR_WINDOWTEXT)) << "swatch frame";
    EXPECT_EQ(plain.at(swatchRight - 1, height / 2), systemColour(COLOR_WINDOWTEXT)) << "swatch frame";
    EXPECT_EQ(plain.at(width - 1, 0), systemColour(COLOR_WINDOW));
    EXPECT_EQ(plain.at(1, 1), systemColour(COLOR_WINDOW));

    ItemCanvas selected(width, height);
    // Selection changes the fill of the row but must leave the swatch in its own colour.
    draw(selected, 0, ODS_SELECTED);
    EXPECT_EQ(selected.at(2 + (height - 4), height / 2), 0xFF0000u);
    EXPECT_EQ(selected.at(width - 1, 0), systemColour(COLOR_HIGHLIGHT));

    ItemCanvas none(width, height);
    // An empty list box with the focus asks for item -1. Nothing may be drawn then, so the whole
    // canvas has to keep the marker.
    draw(none, UINT(-1), ODS_FOCUS);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(none.at(x, y), ItemCanvas::marker) << x << "," << y;
}

// The columns right of the swatch that hold anything but the fill, and the
// colours found there.
struct TextScan {
    // Stays -1 when every scanned pixel has the fill colour.
    int first = -1;
    int last = -1;
    std::set<uint32_t> colours;
};
TextScan scanText(const ItemCanvas& canvas, int left, int width, int height, uint32_t fill) {
    TextScan scan;
    // Columns form the outer loop, left to right, so the first hit is the leftmost column and the
    // latest one the rightmost. With rows outside, last would merely be the last hit of the lowest
    // row.
    for (int x = left; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const uint32_t pixel = canvas.at(x, y);
            // Recorded before the fill is skipped, so the set contains the fill colour too.
            scan.colours.insert(pixel);
            if (pixel == fill) continue;
            if (scan.first < 0) scan.first = x;
            scan.last = x;
        }
    return scan;
}

class ListItems {
public:
    // The row height is measured through a page of the dialog, so the dialog has to exist before
    // the numbers are worked out.
    explicit ListItems(const Settings& settings) : dialog(settings) {
        RECT units{0, 0, 0, 11};
        MapDialogRect(dialog.state.pages[2], &units);
        height = units.bottom;
        // For a height of 20 this is 35, clear of the swatch's last column, 33, so its frame is
        // not taken for text.
        textLeft = 2 + 2 * (height - 4) + 1;
    }
    void draw(ItemCanvas& canvas, UINT item, UINT itemState) {
        DRAWITEMSTRUCT entry{ODT_LISTBOX, IDC_PALETTE_LIST, item, ODA_DRAWENTIRE, itemState,
                             dialog.control(IDC_PALETTE_LIST), canvas.dc(), {0, 0, width, height}, 0};
        SendMessageW(dialog.state.pages[2], WM_DRAWITEM, IDC_PALETTE_LIST, LPARAM(&entry));
    }
    DialogFixture dialog;
    int width = 200;
    int height = 0;
    int textLeft = 0;  // the first column right of the swatch
};

TEST(PaletteList, TextColoursFollowTheSelection) {
    ListItems list(customPalette(3, true));
    const struct {
        UINT itemState;
        int fill;
        int text;
    } cases[] = {{0, COLOR_WINDOW, COLOR_WINDOWTEXT}, {ODS_SELECTED, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT}};
    for (const auto& c : cases) {
        ItemCanvas canvas(list.width, list.height);
        list.draw(canvas, 1, c.itemState);
        const TextScan scan = scanText(canvas, list.textLeft, list.width, list.height, systemColour(c.fill));
        EXPECT_GT(scan.last, scan.first) << "no text, state " << c.itemState;
        // Smoothed text blends the text colour into the fill, channel by channel.
        const uint32_t fill = systemColour(c.fill), text = systemColour(c.text);
        // At least one pixel must have the pure text colour; blends alone would not show which
        // colour was used.
        EXPECT_EQ(scan.colours.count(text), 1u) << "state " << c.itemState;
        for (const uint32_t colour : scan.colours)
            for (const int shift : {0, 8, 16}) {
                // Shift 0 takes blue, 8 green and 16 red: 0x123456 shifted by 8 gives 0x34.
                const auto channel = [&](uint32_t value) { return int(value >> shift) & 0xFF; };
                // The smaller and larger values are looked up for each channel, since the text may
                // be lighter or darker than the fill.
                EXPECT_GE(channel(colour), std::min(channel(fill), channel(text))) << std::hex << colour;
                EXPECT_LE(channel(colour), std::max(channel(fill), channel(text))) << std::hex << colour;
            }
    }
}

// The number takes a column as wide as the largest: the codes of entries 1
// and 10 start and end in the same columns.
TEST(PaletteList, CodesLineUpWhateverTheNumbersWidth) {
    Settings s;
    s.ColorPreset = 3;
    // Twelve entries make the largest number two digits wide. They share one colour, so their
    // codes are the same and two rows can differ only in the number.
    s.CustomPalette.assign(12, 0x123456);
    ListItems list(s);
    ItemCanvas first(list.width, list.height), tenth(list.width, list.height);
    // Item indexes count from 0: items 0 and 9 are entries 1 and 10.
    list.draw(first, 0, 0);
    list.draw(tenth, 9, 0);
    const uint32_t fill = systemColour(COLOR_WINDOW);
    const TextScan one = scanText(first, list.textLeft, list.width, list.height, fill);
    const TextScan ten = scanText(tenth, list.textLeft, list.width, list.height, fill);
    // Without text in either row both ends would be -1 and the comparison below would pass.
    ASSERT_GT(one.last, 0);
    EXPECT_EQ(one.last, ten.last);
    // Ends as the rightmost column in which the two rows differ, which has to lie in the number
    // and not in the code.
    int lastDifference = -1;
    for (int x = 0; x < list.width; ++x)
        for (int y = 0; y < list.height; ++y)
            if (first.at(x, y) != tenth.at(x, y)) lastDifference = x;
    SIZE code{};
    GetTextExtentPoint32W(first.dc(), L"#123456", 7, &code);
    // With a last text column of 150 and a code 50 wide, the code starts at column 101 and a
    // difference may reach that column but not 102, which allows for one pixel of overlap.
    EXPECT_LT(lastDifference, one.last - code.cx + 2) << "the codes differ, not only the numbers";
}

// The third argument must be true for a key to turn the page, and the fourth makes Tab go
// backwards. Going back from page 0 leads to 5 and on from 5 to 0; -1 means the key changes no
// page.
TEST(SettingsDialogKeys, PagesCycleBothWays) {
    EXPECT_EQ(pageForKey(0, VK_TAB, true, true), 5);
    EXPECT_EQ(pageForKey(5, VK_NEXT, true, false), 0);
    EXPECT_EQ(pageForKey(2, VK_TAB, true, false), 3);
    EXPECT_EQ(pageForKey(2, VK_PRIOR, true, false), 1);
    EXPECT_EQ(pageForKey(2, VK_TAB, false, false), -1);
    EXPECT_EQ(pageForKey(2, VK_RETURN, true, false), -1);
}

}  // namespace
}  // namespace quillmoor
