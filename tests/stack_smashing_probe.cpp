// A program that copies its one argument into a buffer of 8 bytes on its
// stack, overrunning it where the argument is longer, and then says that it
// returned. Built as the Windows .exe is, so that a test can see the stack
// protector end it before it says so.

#include <cstring>
#include <iostream>

namespace {

// Not inlined, so that it keeps a frame, and a guard, of its own.
[[gnu::noinline]] void copy_into_small_buffer(const char *bytes, std::size_t size)
{
    char buffer[8] = {};
    std::memcpy(buffer, bytes, size);
    // Handed on, so that the copy is made; nothing is written.
    std::cout.write(buffer, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const char *argument = argc > 1 ? argv[1] : "";
    copy_into_small_buffer(argument, std::strlen(argument));
    std::cout << "returned" << std::endl;
}
