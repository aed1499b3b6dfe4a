# Text as CMake lists of lines, for scripts that read files. A CMake list
# splits at ";" and keeps "[...]" whole, so a text is held with those three
# characters stood in for by control characters, which no text here holds:
#   text_hold(<variable> <text>)      the text so held
#   text_lines(<variable> <text>)     the text held, as a list of its lines
#   text_restore(<variable> <held>)   the text as it was
# The stand-ins are text_held_semicolon, text_held_open_bracket and
# text_held_close_bracket, for patterns that look for the characters.

string(ASCII 1 text_held_semicolon)
string(ASCII 2 text_held_open_bracket)
string(ASCII 3 text_held_close_bracket)

function(text_hold variable text)
    string(REPLACE ";" "${text_held_semicolon}" text "${text}")
    string(REPLACE "[" "${text_held_open_bracket}" text "${text}")
    string(REPLACE "]" "${text_held_close_bracket}" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(text_lines variable text)
    text_hold(text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${variable} "${lines}" PARENT_SCOPE)
endfunction()

function(text_restore variable text)
    string(REPLACE "${text_held_semicolon}" ";" text "${text}")
    string(REPLACE "${text_held_open_bracket}" "[" text "${text}")
    string(REPLACE "${text_held_close_bracket}" "]" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
