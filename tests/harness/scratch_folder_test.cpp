// The harness's own scratch folders: below TMPDIR, or below /tmp where TMPDIR
// is unset or empty, and gone with everything in them when the test is done.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "program_under_test.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// What the release tests' folder of their own offered, and so what they rely on.
static_assert(std::is_default_constructible_v<blackbox::ScratchFolder>);
// Compared as an exact type: a path() that returned a copy would stop the build here.
static_assert(std::is_same_v<decltype(std::declval<const blackbox::ScratchFolder &>().path()),
                             const fs::path &>);

// The states of TMPDIR to try; unset and empty are separate because getenv gives null for one and
// "" for the other.
enum class Tmpdir { own_folder, unset, empty };

struct TmpdirCase {
    const char *name;
    Tmpdir tmpdir;

    friend void PrintTo(const TmpdirCase &test_case, std::ostream *stream)
    {
        *stream << test_case.name;
    }
};

// Changes the environment of the whole test process, so each case must put back what it found
// before another test runs.
class ScratchFolderTest : public testing::TestWithParam<TmpdirCase> {
  protected:
    void SetUp() override
    {
        // Values are saved before anything changes. A variable that was unset gets no entry in
        // saved_, which is how TearDown knows to leave it unset.
        for (const char *variable : {"TMPDIR", "TEST_TMPDIR"}) {
            if (const char *value = std::getenv(variable)) {
                saved_.emplace(variable, value);
            }
        }
        // It would win over TMPDIR.
        ::unsetenv("TEST_TMPDIR");
        switch (GetParam().tmpdir) {
        case Tmpdir::own_folder: {
            // Made by hand, so that the helper under test plays no part in it.
            std::string pattern = "/tmp/harness-tmpdir.XXXXXX";
            // On failure the assertion leaves SetUp at once, with own_tmpdir_ still empty, so
            // TearDown has no folder to remove.
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
            own_tmpdir_ = pattern;
            ::setenv("TMPDIR", pattern.c_str(), 1);
            break;
        }
        case Tmpdir::unset:
            ::unsetenv("TMPDIR");
            break;
        case Tmpdir::empty:
            ::setenv("TMPDIR", "", 1);
            break;
        }
    }

    // TMPDIR is cleared first and then restored from saved_; without the clearing, a TMPDIR that
    // was unset before the test would go on naming the folder removed below.
    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        for (const auto &[variable, value] : saved_) {
            ::setenv(variable.c_str(), value.c_str(), 1);
        }
        if (!own_tmpdir_.empty()) {
            std::error_code ignored;
            fs::remove_all(own_tmpdir_, ignored);
        }
    }

    // An empty own_tmpdir_ marks both the unset and the empty case, which share /tmp as the
    // expected parent.
    fs::path expected_parent() const { return own_tmpdir_.empty() ? "/tmp" : own_tmpdir_; }

    std::map<std::string, std::string> saved_;
    fs::path own_tmpdir_;
};

TEST_P(ScratchFolderTest, IsANewFolderInTheTemporaryDirectoryRemovedWithItsContents)
{
    fs::path made;
    {
        // Both folders live only in this inner block, so their destructors have run by the time
        // the last check looks for the folder.
        const blackbox::ScratchFolder scratch;
        const blackbox::ScratchFolder other("harness-other");
        made = scratch.path();
        EXPECT_EQ(blackbox::temporary_directory(), expected_parent());
        EXPECT_EQ(made.parent_path(), expected_parent());
        EXPECT_EQ(other.path().parent_path(), expected_parent());
        EXPECT_NE(made, other.path());
        ASSERT_TRUE(fs::is_directory(made)) << made;
        EXPECT_TRUE(fs::is_empty(made)) << made;

        // Nested folders with a file at the bottom make a removal of just the top level, or of
        // empty folders, fail the test. Each temporary ofstream closes its file at the end of its
        // statement.
        fs::create_directories(made / "below" / "deeper");
        std::ofstream(made / "below" / "deeper" / "file") << "scratch\n";
        std::ofstream(made / "file") << "scratch\n";
    }
    EXPECT_FALSE(fs::exists(made)) << made;
}

INSTANTIATE_TEST_SUITE_P(Table, ScratchFolderTest,
                         testing::Values(TmpdirCase{"OwnFolder", Tmpdir::own_folder},
                                         TmpdirCase{"Unset", Tmpdir::unset},
                                         TmpdirCase{"Empty", Tmpdir::empty}),
                         CaseName());

} // namespace
