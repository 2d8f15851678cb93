/*
 * Tests how COfficeParamsBase reads OFFICE_PLUGINS_* and other environment variables. ScopedEnv
 * sets or unsets a variable for one scope and restores it afterwards, so cases do not leak into
 * each other. Paths come from getPath, which adds a trailing '/', and limits come from getULInt,
 * which turns mebibytes into bytes. FreshParams builds a new object so the constructor reads the
 * current environment, while getInstance keeps its first reading.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "TrDispatcher/OfficeParams.h"

namespace {

// Builds a fresh instance, where the singleton would be read only once.
struct FreshParams : COfficeParamsBase {};

class ScopedEnv {
public:
    // Records whether the variable existed and its old value before overwriting it; a null value
    // unsets it.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1); else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

struct PathCase {
    const char* value;  // null: unset
    const char* fallback;
    const char* expected;
};

class GetPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(GetPathTest, AppendsSlashToSetValues) {
    const PathCase& c = GetParam();
    ScopedEnv env("TESSARO_TEST_PATH", c.value);
    // The returned buffer belongs to the caller and is released with delete[] through
    // unique_ptr<char[]>.
    std::unique_ptr<char[]> got(COfficeParamsBase::getPath("TESSARO_TEST_PATH", c.fallback));
    ASSERT_NE(nullptr, got.get());
    EXPECT_STREQ(c.expected, got.get());
}

// A set value gets a '/' unless it already ends in one, so an empty value becomes '/'. An unset
// variable returns the fallback as is, with no slash added.
INSTANTIATE_TEST_SUITE_P(Values, GetPathTest,
                         ::testing::Values(PathCase{"/usr/fonts", "/f/", "/usr/fonts/"},
                                           PathCase{"/usr/fonts/", "/f/", "/usr/fonts/"},
                                           PathCase{"", "/f/", "/"},
                                           PathCase{nullptr, "/f", "/f"},
                                           PathCase{nullptr, "", ""}));

TEST(OfficeParamsTest, GetPathWithNullArgument) {
    // A null name or a null fallback yields null instead of a string.
    EXPECT_EQ(nullptr, COfficeParamsBase::getPath(nullptr, "/x/"));
    EXPECT_EQ(nullptr, COfficeParamsBase::getPath("HOME", nullptr));
}

struct ULIntCase {
    const char* value;
    std::uint32_t expected;
};

class GetULIntTest : public ::testing::TestWithParam<ULIntCase> {};

TEST_P(GetULIntTest, MebibytesToBytes) {
    const ULIntCase& c = GetParam();
    ScopedEnv env("TESSARO_TEST_LIMIT", c.value);
    EXPECT_EQ(c.expected, COfficeParamsBase::getULInt("TESSARO_TEST_LIMIT", "2"));
}

// The value counts mebibytes, so the default '2' gives 2 << 20 = 2097152 bytes and '12MB' reads
// its leading 12. 5000 << 20 is 5,242,880,000, which is above the 32-bit limit, so the result
// clamps to 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(Values, GetULIntTest,
                         ::testing::Values(ULIntCase{nullptr, 2097152u}, ULIntCase{"5", 5242880u},
                                           // Not a positive number: the default.
                                           ULIntCase{"-1", 2097152u}, ULIntCase{"abc", 2097152u},
                                           ULIntCase{"0", 2097152u}, ULIntCase{"", 2097152u},
                                           ULIntCase{"-99999999999999999999", 2097152u},
                                           ULIntCase{"12MB", 12u << 20},
                                           // Saturates rather than wrapping to a small limit.
                                           ULIntCase{"5000", 0xFFFFFFFFu},
                                           ULIntCase{"99999999999999999999", 0xFFFFFFFFu}));

TEST(OfficeParamsTest, DefaultsWithoutEnvironment) {
    ScopedEnv a("OFFICE_PLUGINS_FONTS", nullptr), b("OFFICE_PLUGINS_BIN", nullptr),
        c("OFFICE_PLUGINS_DATA", nullptr), d("OFFICE_PLUGINS_RESOURCES", nullptr),
        e("OFFICE_PLUGINS_PATH_PREFIX", nullptr), f("OFFICE_PLUGINS_FILE_SIZE_LIMIT", nullptr),
        g("OFFICE_PLUGINS_MEMORY_LIMIT", nullptr);
    FreshParams p;
    // With every variable unset the built-in folders apply, the scratch folder is the data
    // folder's own pointer, the memory limit is -1, and index 6 returns null.
    EXPECT_STREQ("/opt/vivo/data/fonts/", p.getValue(eFontsFolder));
    EXPECT_STREQ("/opt/vivo/bin/", p.getValue(eProgramsFolder));
    EXPECT_STREQ("/mnt/share/ons/plugins/", p.getValue(eDataFolder));
    EXPECT_STREQ("/mnt/share/ons/plugins/resources/", p.getValue(eResourcesFolder));
    EXPECT_EQ(p.getValue(eDataFolder), p.getValue(eScratchFolder));  // shared, not a copy
    EXPECT_STREQ("", p.getPathPrefix());
    EXPECT_EQ(2097152u, p.getFileSizeLimit());
    EXPECT_EQ(-1, p.getMemoryLimit());
    EXPECT_EQ(nullptr, p.getValue(static_cast<ParamsBaseValue>(6)));
}

TEST(OfficeParamsTest, ReadsEnvironment) {
    ScopedEnv a("OFFICE_PLUGINS_FONTS", "/usr/fonts"), b("OFFICE_PLUGINS_DATA", "/scratch"),
        c("OFFICE_PLUGINS_RESOURCES", "/res/"), d("OFFICE_PLUGINS_PATH_PREFIX", "/prefix"),
        e("OFFICE_PLUGINS_FILE_SIZE_LIMIT", "5");
    FreshParams p;
    // Set values gain the trailing '/', and the size limit is read in mebibytes, so 5 gives
    // 5242880 bytes.
    EXPECT_STREQ("/usr/fonts/", p.getValue(eFontsFolder));
    EXPECT_STREQ("/scratch/", p.getValue(eScratchFolder));
    EXPECT_STREQ("/res/", p.getValue(eResourcesFolder));
    EXPECT_STREQ("/prefix/", p.getPathPrefix());
    EXPECT_EQ(5242880u, p.getFileSizeLimit());
}

TEST(OfficeParamsTest, MemoryLimitIsReadOnEveryCall) {
    // getMemoryLimit reads the variable on each call, so one object sees both values: 64 gives 64
    // << 20 bytes and -1 stays -1.
    FreshParams p;
    {
        ScopedEnv m("OFFICE_PLUGINS_MEMORY_LIMIT", "64");
        EXPECT_EQ(64LL << 20, p.getMemoryLimit());
    }
    {
        ScopedEnv m("OFFICE_PLUGINS_MEMORY_LIMIT", "-1");
        EXPECT_EQ(-1, p.getMemoryLimit());
    }
}

TEST(OfficeParamsTest, SingletonIsReadOnce) {
    // getInstance returns the same object after the environment changes, and its file size limit
    // does not take up the new 77.
    COfficeParamsBase& first = COfficeParamsBase::getInstance();
    ScopedEnv e("OFFICE_PLUGINS_FILE_SIZE_LIMIT", "77");
    COfficeParamsBase& second = COfficeParamsBase::getInstance();
    EXPECT_EQ(&first, &second);
    EXPECT_NE(77u << 20, second.getFileSizeLimit());
}

}  // namespace
