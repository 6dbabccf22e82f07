// Art placed onto a disk's directory: which entry each row and each file
// takes. Without {file} marks the rows go where the options say and never
// rename a file unless asked; with them the art gives the directory's order.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "art/row_marks.h"
#include "c64/screen.h"
#include "disk/directory_entries.h"
#include "disk/disk_format.h"

namespace namequilt {

// Where the rows go among the entries, as the command line asks; the same
// fields from the command line through the job to the layout.
struct Placement {
  std::optional<std::size_t> start;  // the first entry that takes a row, from 1
  bool after_files = false;          // start after the last entry that holds a file
  bool clear_rest = false;           // scratch art rows after the last row
  bool rename_files = false;         // rows may land on files and rename them
  bool unplaced_before = false;      // files the art does not place come first
};

struct LayoutOptions {
  Placement placement;
  RowDefaults defaults;
  std::string art_name;   // failures about a line name it, with line and column
  std::string disk_name;  // failures about the disk's entries name it
  list::CharacterSet set = list::CharacterSet::UpperGraphics;  // names in messages
  // The entries the directory may hold; none: a full directory track's worth
  // (more where the chain leaves the track, or grows off it).
  std::optional<std::size_t> most_entries;
};

struct DirectoryLayout {
  std::vector<EntryBytes> entries;     // slot by slot along the chain
  std::vector<std::size_t> row_slots;  // the slot each row took, row by row
  std::vector<std::string> notices;    // full lines, for standard error
};

// True when the art places files with {file} marks.
bool places_files(std::span<const MarkedLine> marks);

// The new directory for `rows` (16 bytes each) with their `marks` on a disk
// whose directory is `slots`. Stops the run, before anything is written, on
// a row that would rename a file (unless allowed), a mark that names no file,
// several or one already placed, and settings a row may not have.
DirectoryLayout lay_out_directory(const DirectorySlots& slots, const DiskFormat& format,
                                  std::span<const std::uint8_t> rows,
                                  std::span<const MarkedLine> marks, const LayoutOptions& options);

}  // namespace namequilt
