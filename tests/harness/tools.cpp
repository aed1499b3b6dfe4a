/*
 * Looks up programs on PATH and remembers each answer for the rest of the process, whether found
 * or missing. The package table serves only to word the reason for a missing tool.
 */
#include "tools.hpp"

#include <map>
#include <mutex>
#include <optional>

#include "child_process.hpp"

namespace blackbox {
namespace {

// The Debian package of each tool whose package is named otherwise.
const std::map<std::string, std::string> &packages()
{
    static const std::map<std::string, std::string> known = {
        {"aarch64-linux-gnu-g++", "g++-aarch64-linux-gnu"},
        {"arm-linux-gnueabihf-g++", "g++-arm-linux-gnueabihf"},
        {"clang++", "clang, libc++-dev and libc++abi-dev"},
        {"diffoscope", "diffoscope-minimal"},
        {"dpkg-architecture", "dpkg-dev"},
        {"dpkg-deb", "dpkg"},
        {"dpkg-query", "dpkg"},
        {"dpkg-shlibdeps", "dpkg-dev"},
        {"du", "coreutils"},
        {"fusermount3", "fuse3"},
        {"groff", "groff-base"},
        {"hardening-check", "devscripts"},
        {"i686-w64-mingw32-g++-posix", "g++-mingw-w64-i686-posix"},
        {"i686-w64-mingw32-objdump", "binutils-mingw-w64-i686"},
        {"i686-w64-mingw32-windres", "binutils-mingw-w64-i686"},
        {"man", "man-db"},
        {"objdump", "binutils"},
        {"qemu-aarch64", "qemu-user"},
        {"qemu-arm", "qemu-user"},
        {"readelf", "binutils"},
        {"setpriv", "util-linux"},
        {"wine", "wine and wine32:i386"},
    };
    return known;
}

} // namespace

// The reference returned stays valid until the process ends its statics, since entries are never
// erased and a map does not move its elements when it grows.
const Tool &tool(const std::string &name)
{
    static std::mutex lock;
    static std::map<std::string, Tool> found;
    // Held from the lookup to the insertion, so that threads asking at once neither change the map
    // together nor search twice for one name.
    const std::lock_guard<std::mutex> guard(lock);
    const auto known = found.find(name);
    if (known != found.end()) {
        return known->second;
    }
    Tool result;
    // Either result is stored below, so a later change of PATH does not alter the answer for a
    // name already asked for.
    if (const std::optional<std::string> path = find_on_path(name)) {
        result.path = *path;
    } else {
        const auto package = packages().find(name);
        // A tool without an entry in the table is taken to share its package's name: strace gives
        // "strace is not installed (Debian: strace)", while readelf gives "readelf is not
        // installed (Debian: binutils)".
        result.missing = name + " is not installed (Debian: " +
                         (package == packages().end() ? name : package->second) + ")";
    }
    // Returns the stored copy; result itself is gone once the function ends.
    return found.emplace(name, result).first->second;
}

} // namespace blackbox
