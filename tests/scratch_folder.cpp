/*
 * Makes a uniquely named folder on construction, under TMPDIR or, where that is unset or empty,
 * /tmp, and deletes it with all its contents on destruction.
 */
#include "scratch_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace blackbox {

std::filesystem::path temporary_directory()
{
    const char *directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

ScratchFolder::ScratchFolder() : ScratchFolder("logical-operators-test") {}

ScratchFolder::ScratchFolder(const std::string &name)
{
    std::string pattern = (temporary_directory() / (name + ".XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern names the folder only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace blackbox
