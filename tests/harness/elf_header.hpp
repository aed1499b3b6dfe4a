#ifndef LOGICAL_OPERATORS_TESTS_ELF_HEADER_HPP
#define LOGICAL_OPERATORS_TESTS_ELF_HEADER_HPP

// What the system that loads a Linux program reads of it first, as readelf
// shows it: the machine and the ABI it is built for, and the dynamic loader
// it asks for.

#include <string>

#include "tools.hpp"

namespace blackbox {

struct ElfHeader {
    std::string elf_class; // "ELF64"
    std::string machine;   // "AArch64"
    std::string flags;     // "0x5000400, Version5 EABI, hard-float ABI": the ABI, on ARM
    std::string loader;    // "/lib/ld-linux-aarch64.so.1"
};

// What `readelf` reads of `program`; a test failure where it cannot.
ElfHeader read_elf_header(const Tool &readelf, const std::string &program);

// That `program` is what `expected` says, field by field.
void expect_elf_header(const Tool &readelf, const std::string &program, const ElfHeader &expected);

} // namespace blackbox

#endif
