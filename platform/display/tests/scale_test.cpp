// The display scale: chosen from the screen's density unless set, and the pointer's mapping.
#include "display/scale.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One screen and the scale expected for it; a null `setting` means none was given, and a `dpi` of
// 0 means the density is unknown.
struct ScaleCase {
    const char* name;
    const char* setting;
    float dpi;
    int w, h;
    int scale;
};
class ChooseScale : public ::testing::TestWithParam<ScaleCase> {};
TEST_P(ChooseScale, Table) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(kv::display::choose_scale(c.setting, c.dpi, c.w, c.h), c.scale);
}
// Density alone does not decide: 282 dpi gives 3 on 3840 x 2160, but 288 dpi gives only 2 on 1600
// x 1200. The lambda turns `name` into the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, ChooseScale,
    ::testing::Values(ScaleCase{"vga_96dpi", nullptr, 96, 1024, 768, 1},
                      ScaleCase{"laptop_144dpi_stays_1", nullptr, 144, 1920, 1080, 1},
                      ScaleCase{"uhd_27in_163dpi", nullptr, 163, 3840, 2160, 2},
                      ScaleCase{"uhd_15in_282dpi", nullptr, 282, 3840, 2160, 3},
                      ScaleCase{"dense_but_small_screen", nullptr, 288, 1600, 1200, 2},
                      ScaleCase{"unknown_dpi", nullptr, 0, 3840, 2160, 1},
                      ScaleCase{"setting_wins", "3", 96, 1024, 768, 3},
                      ScaleCase{"setting_one_on_4k", "1", 163, 3840, 2160, 1},
                      ScaleCase{"bad_setting_ignored", "2x", 163, 3840, 2160, 2},
                      ScaleCase{"setting_out_of_range", "0", 96, 1024, 768, 1},
                      ScaleCase{"empty_setting", "", 192, 3840, 2160, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Scale, PointerMapsToTheBlockItFallsIn) {
    using kv::display::to_host;
    using kv::display::to_logical;
    // Each row is host coordinate, scale, logical coordinate. Division rounds down, not toward
    // zero: -1 at scale 2 gives -1, where plain integer division would give 0.
    const int cases[][3] = {{0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {199, 2, 99}, {-1, 2, -1}, {-2, 2, -1},
                            {-3, 2, -2}, {5, 3, 1}, {6, 3, 2}, {7, 1, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(to_logical(c[0], c[1]), c[2]) << c[0] << " at scale " << c[1];
    // Only this direction can round-trip: at scale 2, host 0 and 1 both map to logical 0.
    for (int s = 1; s <= 4; ++s)
        for (int v = -5; v <= 5; ++v)
            EXPECT_EQ(to_logical(to_host(v, s), s), v) << "round trip of " << v << " at " << s;
}

} // namespace
