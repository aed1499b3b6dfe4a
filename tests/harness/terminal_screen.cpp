/*
 * Replays terminal output onto a grid of rows. render walks the bytes once, sorts them into escape
 * sequences, controls and text, and drives a single Screen, whose cursor and drawn_ flag carry
 * over from one call to the next; finish, called last, trims the rows. Each byte drawn takes one
 * column, and long rows do not wrap.
 */
#include "terminal_screen.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>

namespace blackbox {
namespace {

class Screen {
  public:
    // The cursor can stand beyond the row's end, so the gap is filled with blanks first: at column
    // 5 of "ab" the row grows to 6 and c lands at index 5.
    void draw(char c)
    {
        std::string &row = current_row();
        if (row.size() <= column_) {
            row.resize(column_ + 1, ' ');
        }
        row[column_++] = c;
        drawn_ = true;
    }

    void carriage_return() { column_ = 0; }
    // Moves down and keeps the column; a return to the left edge takes a carriage return as well.
    void line_feed() { ++row_; }
    void cursor_right(std::size_t columns) { column_ += columns; }
    void erase_to_end_of_line()
    {
        std::string &row = current_row();
        // erase throws where its position is past the end, which cursor_right can bring about.
        if (column_ < row.size()) {
            row.erase(column_);
        }
    }
    // Records whether text came first: a drawn blank counts as text, while cursor movements and
    // erasing do not.
    void title(std::string_view text) { screen_.titles.push_back({std::string(text), !drawn_}); }

    TerminalScreen finish()
    {
        for (std::string &row : screen_.rows) {
            // In a row of blanks alone the search gives npos, and npos + 1 wraps to 0, so the
            // whole row is emptied.
            row.erase(row.find_last_not_of(' ') + 1);
        }
        return screen_;
    }

  private:
    std::string &current_row()
    {
        // Rows appear when they are first drawn on or erased: a closing line feed adds none, and
        // rows skipped on the way down come out empty.
        if (screen_.rows.size() <= row_) {
            screen_.rows.resize(row_ + 1);
        }
        return screen_.rows[row_];
    }

    TerminalScreen screen_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    bool drawn_ = false;
};

// CSI parameters final: a control sequence such as ESC [ 1 C.
void control_sequence(Screen &screen, std::string_view parameters, char final)
{
    if (final == 'C') {
        // Reads the digits from left to right: "12" gives 1, then 1 * 10 + 2 = 12.
        const std::size_t columns =
            std::accumulate(parameters.begin(), parameters.end(), std::size_t{0},
                            [](std::size_t number, char digit) {
                                return number * 10 + static_cast<std::size_t>(digit - '0');
                            });
        // A missing number and 0 both mean one column.
        screen.cursor_right(columns == 0 ? 1 : columns);
    } else if (final == 'K' && (parameters.empty() || parameters == "0")) {
        screen.erase_to_end_of_line();
    }
}

// OSC text: an operating system command such as ESC ] 0 ; title BEL.
void operating_system_command(Screen &screen, std::string_view text)
{
    for (const std::string_view sets_title : {"0;", "2;"}) {
        if (text.substr(0, 2) == sets_title) {
            screen.title(text.substr(2));
        }
    }
}

} // namespace

TerminalScreen render(const std::string &bytes)
{
    Screen screen;
    const std::string_view input(bytes);
    std::size_t at = 0;
    while (at < input.size()) {
        const char c = input[at++];
        const char next = at < input.size() ? input[at] : '\0';
        if (c == '\x1b' && next == '[') {
            const std::size_t start = ++at;
            // Parameters run up to the first byte from @ to ~, which is the final one: ESC [ 1 C
            // gives "1" and C. Input that ends before a final byte draws nothing.
            while (at < input.size() && (input[at] < '@' || input[at] > '~')) {
                ++at;
            }
            if (at < input.size()) {
                const char final = input[at];
                control_sequence(screen, input.substr(start, at - start), final);
                ++at;
            }
        } else if (c == '\x1b' && next == ']') {
            const std::size_t start = ++at;
            // Ended by BEL or by ST (ESC \).
            const std::size_t end = std::min(input.find('\a', start), input.find("\x1b\\", start));
            // Where no end is found, end is npos and substr stops at the input's end, so the rest
            // of the input is taken as the command's text.
            operating_system_command(screen, input.substr(start, end - start));
            at = end == std::string_view::npos ? input.size() : end + (input[end] == '\a' ? 1 : 2);
        } else if (c == '\x1b') {
            ++at; // a two-byte sequence, such as ESC 7; nothing to draw
        } else if (c == '\r') {
            screen.carriage_return();
        } else if (c == '\n') {
            screen.line_feed();
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') {
            // The cast keeps bytes from 0x80 up, which are negative where char is signed, from
            // being dropped as controls.
            screen.draw(c);
        }
    }
    return screen.finish();
}

} // namespace blackbox
