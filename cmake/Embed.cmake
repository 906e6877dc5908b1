# Writes a text file into a C++ source as `const std::string_view NAME`
# (in namespace vl::app), byte by byte, so no character of it needs escaping.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P Embed.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n  " bytes "${bytes}")
string(LENGTH "${hex}" hex_length)
math(EXPR length "${hex_length} / 2")
file(WRITE ${OUTPUT}.tmp "// Made from ${INPUT} at build time; edit that file instead.
#include <string_view>

namespace vl::app {
namespace {
constexpr char kBytes[] = {
  ${bytes}};
}  // namespace
extern const std::string_view ${NAME};
const std::string_view ${NAME}(kBytes, ${length});
}  // namespace vl::app
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
