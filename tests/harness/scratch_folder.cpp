/*
 * Creates uniquely named folders and ties their removal to a ScratchFolder's lifetime, so a test
 * that ends early by a return or an exception still cleans up.
 */
#include "scratch_folder.hpp"

#include <cerrno>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

namespace blackbox {

std::filesystem::path temporary_directory()
{
    // GoogleTest's own choice, which ends in a slash.
    std::string directory = testing::TempDir();
    // Stops at one character, so that "/" stays the root instead of becoming an empty path.
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

ScratchFolder::ScratchFolder() : ScratchFolder("logical-operators-test") {}

ScratchFolder::ScratchFolder(const std::string &name)
{
    std::string pattern = (temporary_directory() / (name + ".XXXXXX")).string();
    // mkdtemp overwrites the six X's in place, so afterwards pattern holds the real name, which
    // path_ then keeps.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error_code, remove_all reports a failed removal there instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::set<std::string> files_below(const std::filesystem::path &folder)
{
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
        }
    }
    return files;
}

} // namespace blackbox
