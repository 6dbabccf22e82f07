// Which editor form a file is, for `--format auto`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace namequilt {

enum class EditorFormat { Petmate, CArray, ScreenDump, Picture, Seq, Undecided };

// A Petmate workspace and a C array are known by their content: a JSON object
// with "framebufs", a `frameNNNN[] = {` declaration; a PNG picture by its
// signature. Failing that, the name
// decides: ".petmate" and ".c" are those forms (so that a broken one gets
// their reader's message), ".bin", ".scr" and ".prg" are screen dumps, ".seq"
// a PETSCII stream and ".png" a picture.
// Anything else is Undecided, for the caller's own forms or a request for
// `--format`.
EditorFormat detect_editor_format(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace namequilt
