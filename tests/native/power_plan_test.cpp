/*
 * Checks two rules against tables: which performance profile a run gets for a configured profile
 * and a power status, and the text that describes the power source. A charge of -1 stands for a
 * level that is not known; neither the choice of profile nor the text may treat it as a number.
 */
#include "sched/power_plan.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using platform::PowerSource;
using platform::PowerStatus;

// Profile 0 becomes 1 when the source is the battery or battery saver is on, and stays 0 on mains
// or an unknown source. Profiles 1 to 4 come back unchanged in each power state tried.
TEST(PowerPlan, OnlyAutomaticYieldsToBatteryOrBatterySaver) {
    struct Case {
        int32_t profile;
        PowerStatus power;
        int32_t planned;
    };
    const PowerStatus mains{PowerSource::Mains, 100, false};
    const PowerStatus battery{PowerSource::Battery, 43, false};
    const PowerStatus batteryUnknownCharge{PowerSource::Battery, -1, false};
    const PowerStatus saverOnMains{PowerSource::Mains, 80, true};
    const PowerStatus unknown{PowerSource::Unknown, -1, false};
    const PowerStatus saverUnknownSource{PowerSource::Unknown, -1, true};
    const Case cases[] = {
        {0, mains, 0},          {0, battery, 1},          {0, batteryUnknownCharge, 1},
        {0, saverOnMains, 1},   {0, unknown, 0},          {0, saverUnknownSource, 1},
        {1, mains, 1},          {1, battery, 1},          {2, battery, 2},
        {2, saverOnMains, 2},   {3, battery, 3},          {4, battery, 4},
        {3, mains, 3},          {4, unknown, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plannedProfile(c.profile, c.power), c.planned)
            << "profile " << c.profile << ", source " << int(c.power.source) << ", saver " << c.power.batterySaver;
    }
}

// A charge of 0 is printed as 0 % while -1 leaves the figure out, and a default-constructed status
// reads as unknown.
TEST(PowerPlan, SourceTexts) {
    struct Case {
        PowerStatus power;
        const wchar_t* text;
    };
    const Case cases[] = {
        {{PowerSource::Mains, 100, false}, L"Power: mains"},
        {{PowerSource::Mains, -1, false}, L"Power: mains"},
        {{PowerSource::Battery, 43, false}, L"Power: battery, 43 %"},
        {{PowerSource::Battery, 0, false}, L"Power: battery, 0 %"},
        {{PowerSource::Battery, -1, false}, L"Power: battery"},
        {{PowerSource::Battery, 12, true}, L"Power: battery, 12 %, battery saver on"},
        {{PowerSource::Unknown, -1, false}, L"Power: unknown"},
        {{}, L"Power: unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(powerSourceText(c.power), c.text);
}

}  // namespace
}  // namespace quillmoor
