// Linked into every Windows executable: standard output and error carry the
// same bytes as on POSIX systems, line feeds included, instead of the C
// library's default text mode, which would turn each into a CR LF pair.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

[[maybe_unused]] const bool binary_stdio = [] {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  ::_setmode(::_fileno(stdin), _O_BINARY);
  return true;
}();

}  // namespace
