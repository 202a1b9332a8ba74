// The installer fixture leaves the process environment as it found it: the desktop folders it points
// into its own directory are set back, or unset again, when it goes.
#include "fixture.h"

namespace {

struct Probe : InstallerTest {
    void TestBody() override {}
    using InstallerTest::SetUp;
    using InstallerTest::TearDown;
    using InstallerTest::root;
};

std::pair<bool, std::string> get(const char* name) {
    const char* v = std::getenv(name);
    return {v != nullptr, v ? v : ""};
}

void put(const char* name, const std::pair<bool, std::string>& v) {
    if (v.first)
        setenv(name, v.second.c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

TEST(InstallerFixtureEnvironment, DesktopFoldersGoBackWhenTheFixtureGoes) {
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::pair<bool, std::string> outer[] = {get(names[0]), get(names[1])};
    struct Case {
        const char* name;
        std::pair<bool, std::string> config, data;
    } cases[] = {
        {"both unset", {false, ""}, {false, ""}},
        {"both set", {true, "/home/user one/.config"}, {true, "/home/user one/.local/share"}},
        {"one set, one unset", {true, "/srv/cfg"}, {false, ""}},
        {"set but empty", {true, ""}, {true, "/srv/data"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(names[0], k.config);
        put(names[1], k.data);
        {
            Probe p;
            p.SetUp();
            // While the fixture lives, both point into its own directory.
            for (const char* n : names) {
                auto v = get(n);
                EXPECT_TRUE(v.first) << n;
                EXPECT_EQ(v.second.rfind(p.root, 0), 0u) << n << "=" << v.second;
            }
            p.TearDown();
        }
        EXPECT_EQ(get(names[0]), k.config);
        EXPECT_EQ(get(names[1]), k.data);
    }
    put(names[0], outer[0]);
    put(names[1], outer[1]);
}
