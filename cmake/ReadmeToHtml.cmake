# Writes the help page from the README, so that Help always shows what the README says:
#   cmake -DREADME=README.md -DPAGE=bin/help/start.htm -P ReadmeToHtml.cmake
# It knows what the README uses: headings, paragraphs, "- " lists (with indented
# continuation lines), indented code blocks, tables and `code`.
cmake_minimum_required(VERSION 3.20)

function(escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(inline text out)
  escape("${text}" text)
  string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${README}" readme)
# Lines as a list: protect the characters that CMake lists treat specially.
string(REPLACE "[" "<lb>" readme "${readme}")
string(REPLACE "]" "<rb>" readme "${readme}")
string(REPLACE ";" "<sc>" readme "${readme}")
string(REPLACE "\n" ";" lines "${readme}")

set(html "")
set(block "")      # "p", "li", "pre", "table" or ""
set(text "")       # the paragraph or list item being gathered
set(title "")
set(blanks "")     # blank lines inside a code block, kept if the block goes on

macro(flush_text)
  if(NOT text STREQUAL "")
    inline("${text}" done)
    if(block STREQUAL "li")
      string(APPEND html "<li>${done}</li>\n")
    else()
      string(APPEND html "<p>${done}</p>\n")
    endif()
    set(text "")
  endif()
endmacro()

macro(close_block)
  flush_text()
  if(block STREQUAL "li")
    string(APPEND html "</ul>\n")
  elseif(block STREQUAL "pre")
    string(APPEND html "</pre>\n")
    set(blanks "")
  elseif(block STREQUAL "table")
    string(APPEND html "</table>\n")
  endif()
  set(block "")
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^(#+) (.*)$")
    close_block()
    string(LENGTH "${CMAKE_MATCH_1}" level)
    inline("${CMAKE_MATCH_2}" heading)
    if(title STREQUAL "")
      set(title "${heading}")
    endif()
    string(APPEND html "<h${level}>${heading}</h${level}>\n")
  elseif(line MATCHES "^    (.*)$" AND NOT block STREQUAL "li" AND NOT (block STREQUAL "p" AND NOT text STREQUAL ""))
    if(NOT block STREQUAL "pre")
      close_block()
      set(block "pre")
      string(APPEND html "<pre>")
    endif()
    escape("${CMAKE_MATCH_1}" code)
    string(APPEND html "${blanks}${code}\n")
    set(blanks "")
  elseif(line MATCHES "^\\|(.*)\\|$")
    set(row "${CMAKE_MATCH_1}")
    if(row MATCHES "^[-| ]+$")
      continue()  # the rule under the header row
    endif()
    set(cell "td")
    if(NOT block STREQUAL "table")
      close_block()
      set(block "table")
      string(APPEND html "<table>\n")
      set(cell "th")
    endif()
    string(REPLACE "|" ";" cells "${row}")
    string(APPEND html "<tr>")
    foreach(c IN LISTS cells)
      string(STRIP "${c}" c)
      inline("${c}" c)
      string(APPEND html "<${cell}>${c}</${cell}>")
    endforeach()
    string(APPEND html "</tr>\n")
  elseif(line MATCHES "^- (.*)$")
    if(NOT block STREQUAL "li")
      close_block()
      set(block "li")
      string(APPEND html "<ul>\n")
    endif()
    flush_text()
    set(text "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ ]*$")
    if(block STREQUAL "pre")
      string(APPEND blanks "\n")
    elseif(block STREQUAL "table" OR block STREQUAL "p")
      close_block()
    else()
      flush_text()
    endif()
  else()
    # A line at the margin after a list's blank line starts a paragraph.
    if(block STREQUAL "pre" OR block STREQUAL "table" OR
       (block STREQUAL "li" AND text STREQUAL "" AND NOT line MATCHES "^ "))
      close_block()
    endif()
    string(STRIP "${line}" line)
    if(block STREQUAL "")
      set(block "p")
    endif()
    if(text STREQUAL "")
      set(text "${line}")
    else()
      string(APPEND text " ${line}")
    endif()
  endif()
endforeach()
close_block()

string(REPLACE "<lb>" "[" html "${html}")
string(REPLACE "<rb>" "]" html "${html}")
string(REPLACE "<sc>" ";" html "${html}")
string(REPLACE "&lt;lb&gt;" "[" html "${html}")
string(REPLACE "&lt;rb&gt;" "]" html "${html}")
string(REPLACE "&lt;sc&gt;" ";" html "${html}")
file(WRITE "${PAGE}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>body{font-family:sans-serif;max-width:52em;margin:2em auto;line-height:1.45}code,pre{background:#f2f2f2}pre{padding:.5em}table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.3em .5em;text-align:left;vertical-align:top}</style>
</head>
<body>
${html}</body>
</html>
")
