// The stack protector's guard and its failure handler in the Windows build,
// in place of MinGW-w64's libssp: that one seeds the guard with CryptGenRandom,
// which would make the .exe import ADVAPI32.dll. The seed mixes what MSVC's
// runtime takes for its /GS cookie: the time, the process and thread IDs, the
// performance counter, and where the stack lies.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

// The names are the compiler's, reserved for the implementation.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

// Copied onto the stack by each protected function, and compared on return.
std::uintptr_t __stack_chk_guard = 0xff0a0000U;

// A protected function found its copy overwritten: the stack is not to be
// trusted, so the process ends at once, as MSVC's runtime ends it.
[[noreturn]] void __stack_chk_fail()
{
    static const char message[] = "*** stack smashing detected ***: terminated\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    for (;;) {
    }
}
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Runs before main; unprotected itself, since it changes the guard.
__attribute__((constructor, no_stack_protector)) void seed_stack_guard()
{
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    auto seed = reinterpret_cast<std::uintptr_t>(&time);
    seed ^= time.dwLowDateTime ^ time.dwHighDateTime;
    seed ^= GetCurrentProcessId() ^ (GetCurrentThreadId() << 16U);
    seed ^= counter.LowPart ^ static_cast<std::uintptr_t>(counter.HighPart);
    __stack_chk_guard = seed;
}

} // namespace
