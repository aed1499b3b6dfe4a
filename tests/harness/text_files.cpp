/*
 * Reads files whole and splits text into lines, characters and list items, working on bytes
 * without regard to the locale.
 */
#include "text_files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace blackbox {

std::string read_file(const std::filesystem::path &path)
{
    // Binary mode keeps CR LF as it is in the file.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    // A closing line end adds no empty line: "a\n" gives one line, "a\n\nb" three.
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// "Übung" is 6 bytes, but the second byte of Ü is a continuation byte, so the count is 5.
std::size_t characters(const std::string &line)
{
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](const char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
    }));
}

std::vector<std::string> comma_separated(const std::string &list)
{
    std::vector<std::string> items;
    for (std::string::size_type start = 0; start < list.size();) {
        // npos is the largest value, so min turns it into the list's end for the last item.
        // "de,es" gives "de" with start 3, then "es" with start 6, which ends the loop; "de,,es"
        // has an empty item in between.
        const auto end = std::min(list.find(',', start), list.size());
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

} // namespace blackbox
