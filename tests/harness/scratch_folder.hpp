#ifndef LOGICAL_OPERATORS_TESTS_SCRATCH_FOLDER_HPP
#define LOGICAL_OPERATORS_TESTS_SCRATCH_FOLDER_HPP

// Where the tests keep their scratch files: in GoogleTest's temporary
// directory, which is TEST_TMPDIR or TMPDIR, or /tmp where neither is set.

#include <filesystem>
#include <set>
#include <string>

namespace blackbox {

// testing::TempDir(), without its closing slash.
std::filesystem::path temporary_directory();

// A new folder of the test's own in the temporary directory, removed with
// everything in it when this goes.
class ScratchFolder {
  public:
    ScratchFolder();
    // `name` starts the folder's name, so that a stray one says whose it is.
    explicit ScratchFolder(const std::string &name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Every file below `folder` that is not a folder, as paths relative to it
// with / between their parts.
std::set<std::string> files_below(const std::filesystem::path &folder);

} // namespace blackbox

#endif
