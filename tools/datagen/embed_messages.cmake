# Writes OUTPUT, a C++ file that holds the message data files FILES (a list
# separated by '|') as they are, for EmbeddedMessageFiles (message_files.h).
# Each file is named by its path relative to BASE. Run as
#   cmake -D OUTPUT=... -D BASE=... -D FILES=a.txt|b.txt -P embed_messages.cmake
string(REPLACE "|" ";" _files "${FILES}")
list(SORT _files)
set(_body "")
set(_entries "")
set(_index 0)
set(_line "")
foreach(_i RANGE 1 64)
  string(APPEND _line "[0-9a-f]")
endforeach()
foreach(_file IN LISTS _files)
  if(_file STREQUAL "")
    continue()
  endif()
  file(RELATIVE_PATH _name "${BASE}" "${_file}")
  file(READ "${_file}" _hex HEX)
  string(LENGTH "${_hex}" _hex_length)
  math(EXPR _size "${_hex_length} / 2")
  # Every byte as an escape, 32 bytes a line: "\x41" followed by another
  # backslash or a quote ends after its two digits.
  string(REGEX REPLACE "(${_line})" "\\1\n" _escaped "${_hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" _escaped "${_escaped}")
  string(REGEX REPLACE "\n$" "" _escaped "${_escaped}")
  string(REPLACE "\n" "\"\n    \"" _escaped "${_escaped}")
  string(APPEND _body "// ${_name}\nconst char kFile${_index}[] =\n    \"${_escaped}\";\n")
  string(APPEND _entries "        {\"${_name}\", std::string_view(kFile${_index}, ${_size})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

set(_content "// Made by embed_messages.cmake from the message data files; do not edit.
#include \"message_files.h\"

namespace datagen {

namespace {
${_body}}  // namespace

const std::vector<MessageFileText>& EmbeddedMessageFiles()
{
    static const std::vector<MessageFileText> files = {
${_entries}    };
    return files;
}

}  // namespace datagen
")
file(WRITE "${OUTPUT}" "${_content}")
