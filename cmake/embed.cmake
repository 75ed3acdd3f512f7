# Compiles a data file into a target as a byte array, so resources travel inside the program.
#
#   embed_file(TARGET <target> FILE <path> SYMBOL <name>)
#
# defines, in a source generated at build time and rebuilt whenever the file changes,
#   extern const unsigned char <name>[];
#   extern const std::size_t <name>_size;
#
# The same file is also the generator: the build runs it with `cmake -P`.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  foreach(required EMBED_INPUT EMBED_OUTPUT EMBED_SYMBOL)
    if(NOT DEFINED ${required})
      message(FATAL_ERROR "embed.cmake: ${required} is not set")
    endif()
  endforeach()

  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR byteCount "${hexLength} / 2")

  # Sixteen bytes a line keeps the generated source readable in a diff or an error message.
  string(REPEAT "[0-9a-f]" 32 sixteenBytes)
  string(REGEX REPLACE "(${sixteenBytes})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(STRIP "${bytes}" bytes)
  string(REGEX REPLACE "\n" "\n    " bytes "${bytes}")
  if(byteCount EQUAL 0)
    # C++ has no empty arrays; the size still says zero.
    set(bytes "0")
  endif()

  get_filename_component(inputName "${EMBED_INPUT}" NAME)
  file(CONFIGURE OUTPUT "${EMBED_OUTPUT}" @ONLY CONTENT
"// Generated from @inputName@ by cmake/embed.cmake; edit the data file, not this one.
#include <cstddef>

extern const unsigned char @EMBED_SYMBOL@[];
extern const std::size_t @EMBED_SYMBOL@_size;

const unsigned char @EMBED_SYMBOL@[] = {
    @bytes@
};
const std::size_t @EMBED_SYMBOL@_size = @byteCount@;
")
  return()
endif()

function(embed_file)
  cmake_parse_arguments(PARSE_ARGV 0 EMBED "" "TARGET;FILE;SYMBOL" "")
  if(EMBED_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "embed_file: unexpected arguments ${EMBED_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required TARGET FILE SYMBOL)
    if(NOT EMBED_${required})
      message(FATAL_ERROR "embed_file: ${required} is required")
    endif()
  endforeach()
  if(NOT TARGET ${EMBED_TARGET})
    message(FATAL_ERROR "embed_file: ${EMBED_TARGET} is not a target")
  endif()
  if(NOT EMBED_SYMBOL MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "embed_file: ${EMBED_SYMBOL} is not a C++ identifier")
  endif()

  get_filename_component(input "${EMBED_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${EMBED_SYMBOL}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DEMBED_INPUT=${input}" "-DEMBED_OUTPUT=${output}" "-DEMBED_SYMBOL=${EMBED_SYMBOL}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${input}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Embedding ${EMBED_FILE} as ${EMBED_SYMBOL}"
    VERBATIM)
  target_sources(${EMBED_TARGET} PRIVATE "${output}")
endfunction()
