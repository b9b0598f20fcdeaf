/*
 * Supplies the wording of the settings pages and the rows of their drop-down lists. In most lists
 * the row number is itself the value stored in Settings, so reordering or inserting rows changes
 * the meaning of settings already saved. The historical resolutions differ: their row is
 * translated to a width and height through historicalSizeChoices and back through
 * historicalSizeIndex. The lists are built on first use and handed out by reference, staying valid
 * until the process ends.
 */
#include "dialog/page_texts.h"

#include "common/version.h"
#include "dialog/control_ids.h"

namespace quillmoor {

namespace {

// Gives choiceItems something lasting to refer to when an id has no list; a temporary would leave
// the caller with a dangling reference.
const std::vector<std::wstring> noItems;

}  // namespace

const std::vector<HistoricalSizeChoice>& historicalSizeChoices() {
    // The width and height of the selected row are what readControlValues stores; the label is for
    // display only, so both must be kept in step by hand.
    static const std::vector<HistoricalSizeChoice> choices = {
        {L"Automatic (1152 \u00D7 900 when it fits)", 0, 0},
        {L"640 \u00D7 480 (VGA)", 640, 480},
        {L"800 \u00D7 600 (SVGA)", 800, 600},
        {L"1024 \u00D7 768 (XGA)", 1024, 768},
        {L"1152 \u00D7 900 (Sun cg3/cg6)", 1152, 900},
        {L"1280 \u00D7 1024 (SXGA)", 1280, 1024},
    };
    return choices;
}

int32_t historicalSizeIndex(int32_t width, int32_t height) {
    const auto& choices = historicalSizeChoices();
    // Both sides must match: 1024 x 768 gives row 3, while 1024 x 700 matches no row and falls
    // back to the automatic one.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].width == width && choices[i].height == height) return int32_t(i);
    return 0;
}

const std::vector<std::wstring>& choiceItems(int controlId) {
    // The first call builds all the lists, whatever id it asks for; later calls only pick one.
    // These rows follow the numbering of Settings::Variant, which variantSourceText uses too.
    static const std::vector<std::wstring> variants = {
        L"xlock -mode swarm \u2014 national laboratory, 1991 (colour, default)",
        L"xswarm 1.0 \u2014 X11 program, Aug 1990 (white)",
        L"xswarm 2.3 \u2014 X11 program, Aug 1992 (white)",
    };
    // controlEnables tests these rows by number: 0 for the saturation, 1 for the RGB hold and 3
    // for the custom palette controls.
    static const std::vector<std::wstring> colourPresets = {L"1992 Historical (verified)", L"Remembered RGB",
                                                            L"Monochrome", L"Custom"};
    // Row 1 is the one that makes the historical resolution list usable.
    static const std::vector<std::wstring> displayModes = {
        L"Adaptive \u2014 full native resolution", L"Historical \u2014 fixed logical resolution, integer scaled"};
    // Labels are copied from the size table in its order, so a row of the list and a row of the
    // table cannot drift apart.
    static const std::vector<std::wstring> historicalSizes = [] {
        std::vector<std::wstring> labels;
        for (const auto& choice : historicalSizeChoices()) labels.emplace_back(choice.label);
        return labels;
    }();
    // With the automatic entry in row 0, the row number equals the scale: row 3 reads 3×.
    // Extending the loop past 8 also needs the cap in controlValues raised.
    static const std::vector<std::wstring> pixelScales = [] {
        std::vector<std::wstring> labels = {L"Automatic (from Windows display scaling)"};
        for (int scale = 1; scale <= 8; ++scale) labels.push_back(std::to_wstring(scale) + L"\u00D7");
        return labels;
    }();
    // Row 2 enables the list of single monitors; row 3 is the mode that displayInfoText describes
    // as one world.
    static const std::vector<std::wstring> monitorModes = {L"All monitors (independent swarms)",
                                                           L"Primary monitor only", L"Selected monitor",
                                                           L"All monitors (one swarm across them)"};
    static const std::vector<std::wstring> densities = {
        L"Fixed \u2014 historical bee count", L"Proportional to screen area (relative to 1152 \u00D7 900)"};
    static const std::vector<std::wstring> backends = {L"Automatic (Direct3D 11, GDI fallback)", L"Direct3D 11",
                                                       L"GDI"};
    // Row 4, Manual, is the one that enables the worker count edit.
    static const std::vector<std::wstring> profiles = {L"Automatic", L"Low Power", L"Balanced",
                                                       L"Maximum Performance", L"Manual"};
    static const std::vector<std::wstring> kernels = {L"Automatic (fastest measured)", L"Reference C++",
                                                      L"Optimized C++", L"AVX2 intrinsics", L"AVX2 MASM"};
    switch (controlId) {
        case IDC_VARIANT: return variants;
        case IDC_COLOUR_PRESET: return colourPresets;
        case IDC_DISPLAY_MODE: return displayModes;
        case IDC_HISTORICAL_SIZE: return historicalSizes;
        case IDC_PIXEL_SCALE: return pixelScales;
        case IDC_MONITOR_MODE: return monitorModes;
        case IDC_DENSITY: return densities;
        case IDC_BACKEND: return backends;
        case IDC_PROFILE: return profiles;
        // The two kernel settings are separate fields but offer the same rows, so they share one
        // list.
        case IDC_BEE_KERNEL:
        case IDC_EXPAND_KERNEL: return kernels;
        default: return noItems;
    }
}

const std::vector<int>& fixedChoiceLists() {
    // Must agree with the switch in choiceItems: an id without a case there gets an empty list.
    // The list of single monitors is left out, as its rows depend on the machine.
    static const std::vector<int> ids = {IDC_VARIANT,   IDC_COLOUR_PRESET, IDC_DISPLAY_MODE, IDC_HISTORICAL_SIZE,
                                         IDC_PIXEL_SCALE, IDC_MONITOR_MODE, IDC_DENSITY,     IDC_BACKEND,
                                         IDC_PROFILE,   IDC_BEE_KERNEL,    IDC_EXPAND_KERNEL};
    return ids;
}

// The result points to a string literal, so nobody frees it. An unknown variant gives an empty
// string rather than null, because controlValues builds a std::wstring from the pointer, which
// null would break.
const wchar_t* variantSourceText(int variant) {
    switch (variant) {
        case 0:
            // Paragraphs are parted by \r\n pairs, the line break that Windows edit controls
            // expect.
            return L"Source: the swarm mode of the xlock screen locker, version 1.5 of the mode (May 1991), "
                   L"adapted in August 1990 from xswarm and shipped in the X11R5 contributed xlock archive of "
                   L"September 1991.\r\n\r\n"
                   L"Behaviour: 100 bees chase one wasp using integer arithmetic only. Every tick the old "
                   L"segments are erased in black, the wasp is drawn in white and all bees in one colour of a "
                   L"64-hue HSB ramp running from red through yellow, green, cyan and blue to magenta. The colour "
                   L"index advances every tick; this is not colour-map rotation.\r\n\r\n"
                   L"This implementation reproduces the 1991 program's drawing requests and pixels exactly. It was "
                   L"written from a description of that behaviour and contains none of its code.\r\n\r\n"
                   L"Not verified: the order in which the 1991 compiler evaluated two random() calls in one "
                   L"statement, the line tie-breaking of the 1992 display hardware, and the exact frame rate "
                   L"(about 60 ticks/s, estimated from its 10 ms delay).\r\n\r\n"
                   L"The 1991 source was published under a permissive notice that allows it to be used, copied, "
                   L"modified and distributed provided the notice is kept; nothing of that source is used here.";
        case 1:
            return L"Source: xswarm 1.0, August 1990, as posted to a Usenet source newsgroup.\r\n\r\n"
                   L"Behaviour: 20 bees and the wasp, drawn in white (its colours could be set by options), with "
                   L"a 40 ms delay. Each tick erases the wasp, draws the wasp, erases the bees and draws the bees, "
                   L"so erasing bees can nick the wasp's line. Optional XOR drawing. The xlock swarm mode was "
                   L"adapted from this program.\r\n\r\n"
                   L"Its source carries no licence grant, so only its algorithm is re-implemented here, written "
                   L"from a description of its behaviour; none of its code is used.";
        case 2:
            return L"Source: xswarm 2.3, August 1992.\r\n\r\n"
                   L"Behaviour: the same swarm with int arithmetic, a wasp that bounces off the border at twice "
                   L"its velocity, mouse control of the wasp, an XOR mode on the root window and a screen-saver "
                   L"mode of its own. Defaults: 20 white bees and a 40 ms delay.\r\n\r\n"
                   L"Its source carries no licence grant, so only its algorithm is re-implemented here, written "
                   L"from a description of its behaviour; none of its code is used.";
        default:
            return L"";
    }
}

const wchar_t* animationNote() {
    // These figures are plain text, not taken from the Settings defaults; a changed default or
    // limit has to be carried over here by hand. The same goes for the names of the tab, the check
    // box and the button.
    return L"Historical values: xlock 100 bees, bee 3/11, wasp 5/12, border 50, ~60 ticks/s; xswarm 20 bees, "
           L"25 ticks/s.\r\n"
           L"Not 1992 behaviour: trails above 1 (xlockmore, 2000), the mouse wasp (xswarm -p, Watch mode only) and "
           L"Drift. For the exact original motion, untick Drift or use Historical defaults on the Historical tab.";
}

const wchar_t* coloursNote() {
    // The limit of 64 is written out, so it has to follow any change to the limit of the custom
    // palette itself.
    return L"1992 Historical = xlock's 64-hue ramp, one colour per tick for the whole swarm (xswarm: white). "
           L"Remembered RGB = pure red, green and blue in turn \u2014 a reconstruction of a recollection, not a "
           L"1992 program. Editing any colour switches to Custom, which holds 64 colours at most.";
}

const wchar_t* attributionText() {
    // The version macro must expand to a wide string literal, since the compiler joins it with its
    // neighbours; a variable would not compile here. The check box and tab quoted in the last
    // paragraph must match their labels in the dialog.
    return L"Quillmoor " QUILLMOOR_VERSION_WIDE L": all of its code was written for it.\r\n\r\n"
           L"Algorithm and colours: after the swarm mode of xlock (1991), whose source was published under a "
           L"permissive notice, and which was adapted from xswarm (1990), whose algorithm is re-implemented "
           L"without its source. This implementation was written from a description of the programs' behaviour "
           L"and contains none of their code.\r\n\r\n"
           L"Random generator: a re-implementation of the random(3) generator of 4.3BSD-Reno, with "
           L"acknowledgement to the University of California, Berkeley, where it was developed.\r\n\r\n"
           L"Line drawing: follows the zero-width line rules of the X Window System sample server (miZeroLine), "
           L"whose holders' notice permits such use.\r\n\r\n"
           L"Deterministic testing: untick \"New random seed each run\" on the Animation tab and choose a seed. "
           L"The same seed, settings and tick count always produce identical frames.";
}

}  // namespace quillmoor
