// The marks a line of typed art may begin with: settings of its own row's
// entry, a file's place in the directory ({file NAME}) and a row that loads a
// file's data ({link NAME}). The parsed marks are plain data, so that every
// step after reading (placing the directory, checking rows) reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "c64/screen.h"
#include "disk/directory_entries.h"
#include "disk/disk_format.h"

namespace namequilt {

// Settings of one row; what is not given comes from the command line.
struct RowSettings {
  std::optional<std::uint8_t> type;  // the whole type byte: DEL is $80, $xx as written
  std::optional<std::uint16_t> blocks;
  bool locked = false;  // sets the locked bit
  bool open = false;    // clears the closed bit
  std::optional<TrackSector> start;
  bool nocheck = false;  // the row's control codes are meant
  bool operator==(const RowSettings&) const = default;
};

// A file named by a mark: by its name (no padding), or the N-th file in
// chain order when `number` is not 0.
struct FileReference {
  std::vector<std::uint8_t> name;
  std::size_t number = 0;
  bool operator==(const FileReference&) const = default;
};

enum class MarkKind {
  Row,   // a row with settings
  File,  // {file NAME}: the file's entry stands here; the line is no row
  Link,  // {link NAME}: a row that loads the file's data
};

// A line of the art that holds marks; lines of plain characters have none.
struct MarkedLine {
  MarkKind kind = MarkKind::Row;
  std::size_t row = 0;  // Row and Link: the row's index; File: rows before it
  RowSettings settings;
  FileReference file;  // File and Link
  std::size_t line = 0;
  std::size_t column = 0;  // of the first mark
  // Where a mark comes from when not from a line of the art: the option that
  // made it ("--place DEMO=3"), or the drawn row that is a file's name.
  std::string origin;
  bool operator==(const MarkedLine&) const = default;
};

// What a row's entry is made of where no setting says otherwise.
struct RowDefaults {
  std::uint8_t type = kClosedDelType;  // with the locked bit when asked
  std::uint16_t blocks = 0;
};

// The entry a row makes: type, first track/sector, name and block count;
// every other byte zero. `settings` is taken as checked.
EntryBytes row_entry(std::span<const std::uint8_t> name, const RowSettings& settings,
                     const RowDefaults& defaults);

// The settings that give an art row's entry back from the default row (DEL,
// 0 blocks, closed, unlocked, first sector 0/0).
RowSettings settings_of_row_entry(std::span<const std::uint8_t, kEntrySize> entry);

// The file types' names (kFileTypeNames) as a message lists them, the last
// after `before_last`: "DEL, SEQ, PRG, USR or REL" with " or ".
std::string file_type_list(std::string_view before_last);
std::vector<std::string> file_type_names();

// A file type by name (DEL, SEQ, PRG, USR, REL; any case) as the type code.
std::optional<std::uint8_t> file_type_named(std::string_view name);

// The marks that stand for `settings` in the typed form, in a fixed order.
std::string typed_settings(const RowSettings& settings);

// "{file NAME}" or "{file #N}", NAME in the typed form of `set`.
std::string typed_file_mark(std::span<const std::uint8_t> name, std::size_t number,
                            CharacterSet set);

}  // namespace namequilt
