# regex_escape(<output> <text>): `text` as a regular expression that matches
# it alone, for paths that hold characters such as + or (.
function(regex_escape output text)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${text}")
    set(${output} "${escaped}" PARENT_SCOPE)
endfunction()
