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

// A file put on an art row from the command line (--place NAME=ROW or
// --place '#N=ROW'), in place of the row's cells.
struct FilePlace {
  FileReference file;
  std::size_t row = 0;  // the art row, from 1
  std::string option;   // as given, for messages: "--place DEMO=3"
  bool operator==(const FilePlace&) const = default;
};

// Where the rows go among the entries, as the command line asks; the same
// fields from the command line through the job to the layout.
struct Placement {
  std::optional<std::size_t> start;    // the first entry that takes a row, from 1
  bool after_files = false;            // start after the last entry that holds a file
  bool clear_rest = false;             // scratch art rows after the last row
  bool rename_files = false;           // rows may land on files and rename them
  bool unplaced_before = false;        // files the art does not place come first
  std::vector<FilePlace> places = {};  // files put on art rows
  // Whether a drawn row that is exactly a file's name is that file's row:
  // only where no option places the rows by number or lets them rename files.
  bool matches_names() const { return !start && !after_files && !rename_files; }
};

struct LayoutOptions {
  Placement placement;
  RowDefaults defaults;
  std::string art_name;   // failures about a line name it, with line and column
  std::string disk_name;  // failures about the disk's entries name it
  CharacterSet set = CharacterSet::UpperGraphics;  // names in messages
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

// The drawn rows (from 0, ascending) that become files, and the {file} marks
// that stand for them: each --place, and, where the placement matches names,
// each row without marks whose 16 bytes are exactly a file's name, padding
// included. Where several rows and files share a name, the k-th such row
// takes the k-th such file (in chain order) that no mark or --place names.
// A --place whose row the art lacks, or that names a row another --place
// names, stops the run; what a --place names is judged as {file} is, by
// lay_out_directory.
struct FilesOnRows {
  std::vector<std::size_t> rows;
  std::vector<MarkedLine> marks;     // kind File, each with its origin
  std::vector<std::string> notices;  // the files found by their names
};
FilesOnRows files_on_rows(const DirectorySlots& slots, const DiskFormat& format,
                          std::span<const std::uint8_t> rows, std::span<const MarkedLine> marks,
                          const Placement& placement, CharacterSet set);

// The art with `files` in place of their rows: the rows taken out, the
// files' marks put among the others (a file mark's row is the number of rows
// before it), the other marks' rows counted again. Returns, for each row
// left, its index in the art as drawn.
std::vector<std::size_t> put_files_on_rows(std::vector<std::uint8_t>& rows,
                                           std::vector<MarkedLine>& marks,
                                           const FilesOnRows& files);

// The new directory for `rows` (16 bytes each) with their `marks` on a disk
// whose directory is `slots`. Stops the run, before anything is written, on
// a row that would rename a file (unless allowed), a mark that names no file,
// several or one already placed, and settings a row may not have.
DirectoryLayout lay_out_directory(const DirectorySlots& slots, const DiskFormat& format,
                                  std::span<const std::uint8_t> rows,
                                  std::span<const MarkedLine> marks, const LayoutOptions& options);

}  // namespace namequilt
