#include "program_under_test.hpp"

#include <fstream>
#include <iterator>

#include "tools.hpp"

namespace {

// Why the Wine session fixture could not start Wine here, as it wrote it
// beside the prefix; empty once Wine is ready.
std::string wine_session_unavailable(const std::string &prefix)
{
    std::ifstream verdict(prefix + ".unavailable");
    if (!verdict) {
        return "no Wine session was started for " + prefix + " (run the tests through ctest)";
    }
    return {std::istreambuf_iterator<char>(verdict), std::istreambuf_iterator<char>()};
}

// Why the .exe cannot be examined here: what configure found missing, or
// else what the Wine session found; empty where it can.
std::string win32_unavailable(const std::string &configured, const std::string &prefix)
{
    return configured.empty() ? wine_session_unavailable(prefix) : configured;
}

} // namespace

// The .exe runs under Wine, in the prefix that the Wine session fixture prepared.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest win32{
        {blackbox::tool("wine").path},
        LOGICAL_OPERATORS_WIN32_PROGRAM,
        "\r\n",
        wine_environment(LOGICAL_OPERATORS_WINEPREFIX),
        win32_unavailable(LOGICAL_OPERATORS_WIN32_UNAVAILABLE, LOGICAL_OPERATORS_WINEPREFIX)};
    return win32;
}
