#include "program_under_test.hpp"

// The .exe runs under Wine, in the prefix that the Wine session fixture
// prepared, with Wine's own diagnostics off: they are not the program's output.
const ProgramUnderTest &program_under_test()
{
    static const ProgramUnderTest win32{{LOGICAL_OPERATORS_WINE},
                                        LOGICAL_OPERATORS_WIN32_PROGRAM,
                                        "\r\n",
                                        {{"WINEPREFIX", LOGICAL_OPERATORS_WINEPREFIX},
                                         {"WINEDEBUG", "-all"},
                                         {"DISPLAY", std::nullopt},
                                         {"WAYLAND_DISPLAY", std::nullopt}},
                                        LOGICAL_OPERATORS_WIN32_UNAVAILABLE};
    return win32;
}
