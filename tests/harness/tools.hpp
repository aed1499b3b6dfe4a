#ifndef LOGICAL_OPERATORS_TESTS_TOOLS_HPP
#define LOGICAL_OPERATORS_TESTS_TOOLS_HPP

// The programs the tests run besides the one under test (strace, Wine,
// lintian ...), found on PATH when a test first asks for one. A test whose
// tool is missing skips itself with `missing`, which names the Debian
// package that brings the tool.

#include <string>

namespace blackbox {

struct Tool {
    std::string path;    // empty where the tool is missing
    std::string missing; // why it cannot be run, where it cannot

    explicit operator bool() const { return !path.empty(); }
};

const Tool &tool(const std::string &name);

} // namespace blackbox

#endif
