/*
 * Runs readelf on a program through run() and picks four facts out of the text it prints. Both
 * public functions share that one parse: one returns the header, the other compares it field by
 * field and adds the raw text to each failure message. A failed run is recorded as a test failure
 * but does not stop the parse, so the header may then hold empty strings.
 */
#include "elf_header.hpp"

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace blackbox {
namespace {

struct Reading {
    ElfHeader header;
    std::string shown; // readelf's own words, for a failure's message
};

Reading read(const Tool &readelf, const std::string &program)
{
    Launch launch;
    launch.command = {readelf.path, "--file-header", "--program-headers", "--wide", program};
    const Outcome outcome = run(launch);
    EXPECT_TRUE(succeeded(outcome)) << outcome;

    // "  Machine:                           AArch64": the header's fields, and
    // "      [Requesting program interpreter: /lib/ld-linux-aarch64.so.1]".
    std::map<std::string, std::string> fields;
    std::string loader;
    const std::string interpreter = "[Requesting program interpreter: ";
    std::istringstream lines(outcome.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t colon = line.find(':');
        // Tested before the general case, since this line has a colon too and would otherwise be
        // stored as a field.
        if (line.find(interpreter) != std::string::npos && line.back() == ']') {
            const std::size_t path = line.find(interpreter) + interpreter.size();
            // The count leaves out the closing bracket: for "[Requesting program interpreter: /a]"
            // path is 33 and the size 36, so 2 characters are taken.
            loader = line.substr(path, line.size() - 1 - path);
        } else if (start != std::string::npos && colon != std::string::npos && start < colon) {
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            fields[line.substr(start, colon - start)] =
                value == std::string::npos ? "" : line.substr(value);
        }
    }
    // A field that was not printed reads as "", and so does the loader of a program that requests
    // none.
    return {{fields["Class"], fields["Machine"], fields["Flags"], loader}, outcome.output};
}

} // namespace

ElfHeader read_elf_header(const Tool &readelf, const std::string &program)
{
    return read(readelf, program).header;
}

void expect_elf_header(const Tool &readelf, const std::string &program, const ElfHeader &expected)
{
    const Reading reading = read(readelf, program);
    EXPECT_EQ(reading.header.elf_class, expected.elf_class) << program << "\n" << reading.shown;
    EXPECT_EQ(reading.header.machine, expected.machine) << program << "\n" << reading.shown;
    EXPECT_EQ(reading.header.flags, expected.flags) << program << "\n" << reading.shown;
    EXPECT_EQ(reading.header.loader, expected.loader) << program << "\n" << reading.shown;
}

} // namespace blackbox
