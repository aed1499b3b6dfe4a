#include "program_under_test.hpp"

// The .exe runs under Wine, in the prefix that the Wine session fixture prepared.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest win32{{LOGICAL_OPERATORS_WINE},
                                        LOGICAL_OPERATORS_WIN32_PROGRAM,
                                        "\r\n",
                                        wine_environment(LOGICAL_OPERATORS_WINEPREFIX),
                                        LOGICAL_OPERATORS_WIN32_UNAVAILABLE};
    return win32;
}
