# Writes text files into one C++ source as `const std::span<const EmbeddedFile> NAME`
# (in namespace vl::app): each file's name without its folder, and its bytes,
# written byte by byte so no character of them needs escaping.
# Run as: cmake -DINPUTS=a|b|... -DOUTPUT=... -DNAME=... -P EmbedFiles.cmake
# (the names apart by "|": a command line splits a list at its ";").
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(input IN LISTS INPUTS)
  file(READ ${input} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(([^,]*,){16})" "\\1\n  " bytes "${bytes}")
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  get_filename_component(name ${input} NAME)
  string(APPEND arrays "// ${input}\nconstexpr char kFile${index}[] = {\n  ${bytes}};\n")
  string(APPEND entries "    {\"${name}\", std::string_view(kFile${index}, ${length})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Made at build time from the files named below; edit those instead.
#include <span>
#include <string_view>

#include \"app/simulator/EmbeddedFile.h\"

namespace vl::app {
namespace {
${arrays}
constexpr EmbeddedFile kFiles[] = {
${entries}};
}  // namespace
extern const std::span<const EmbeddedFile> ${NAME};
const std::span<const EmbeddedFile> ${NAME}(kFiles);
}  // namespace vl::app
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
