/*
 * Converts between a row's settings, its directory entry and the marks as typed. row_entry builds
 * the entry from settings and defaults; settings_of_row_entry goes the other way and leaves out
 * what the default row already has, so typed_settings writes no mark for it. typed_file_mark
 * writes the {file} mark that read_marks reads back. The index of a name in kFileTypeNames is its
 * type code throughout.
 */
#include "art/row_marks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "c64/screen_codes.h"
#include "c64/typed_characters.h"

namespace namequilt {
namespace {

// Bits of the type byte besides the closed and locked bits and a type code
// the names cover.
constexpr std::uint8_t kOtherTypeBits = 0x38;
constexpr TrackSector kNoSector{0, 0};

}  // namespace

std::vector<std::string> file_type_names() {
  return {kFileTypeNames.begin(), kFileTypeNames.end()};
}

std::string file_type_list(std::string_view before_last) {
  std::string list;
  for (std::size_t code = 0; code < kFileTypeNames.size(); ++code) {
    if (code > 0) list += code + 1 == kFileTypeNames.size() ? before_last : ", ";
    list += kFileTypeNames[code];
  }
  return list;
}

std::optional<std::uint8_t> file_type_named(std::string_view name) {
  for (std::size_t code = 0; code < kFileTypeNames.size(); ++code) {
    const std::string_view known = kFileTypeNames[code];
    // Sizes are compared first because std::equal reads as many characters of `name` as `known`
    // has. Only `name` is raised to upper case, so "prg" matches PRG and gives 2.
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return a == std::toupper(static_cast<unsigned char>(b));
        })) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

EntryBytes row_entry(std::span<const std::uint8_t> name, const RowSettings& settings,
                     const RowDefaults& defaults) {
  EntryBytes entry{};
  std::uint8_t type = settings.type.value_or(defaults.type);
  // The marks change the byte after it is chosen, so they also act on a given type: $82 with both
  // becomes $C2, then $42.
  if (settings.locked) type |= kLockedBit;
  if (settings.open) type &= static_cast<std::uint8_t>(~kFileClosedBit);
  entry[kEntryTypeOffset] = type;
  const TrackSector start = settings.start.value_or(kNoSector);
  entry[kEntryFirstTrackOffset] = static_cast<std::uint8_t>(start.track);
  entry[kEntryFirstSectorOffset] = static_cast<std::uint8_t>(start.sector);
  // Padding fills the whole field first, so a short name leaves it behind; a longer name is cut.
  std::fill_n(entry.begin() + kEntryNameOffset, kEntryNameLength, kNamePadding);
  std::copy_n(name.begin(), std::min(name.size(), kEntryNameLength),
              entry.begin() + kEntryNameOffset);
  const std::uint16_t blocks = settings.blocks.value_or(defaults.blocks);
  set_entry_blocks(entry, blocks);
  return entry;
}

RowSettings settings_of_row_entry(std::span<const std::uint8_t, kEntrySize> entry) {
  RowSettings settings;
  const std::uint8_t type = entry[kEntryTypeOffset];
  const std::uint8_t code = type & kFileTypeBits;
  // A type name fits only when no other bit is set and the table has the code. Code 0 without the
  // closed bit ($00, $40) keeps its whole byte instead of reading as an open DEL.
  const bool named = (type & kOtherTypeBits) == 0 && code < kFileTypeNames.size() &&
                     !(code == 0 && (type & kFileClosedBit) == 0);
  if (named) {
    // The type goes back as closed and the missing bit as `open`: $42 gives type $82, locked and
    // open, which row_entry makes into $42 again.
    const std::uint8_t closed = kFileClosedBit | code;
    if (closed != kClosedDelType) settings.type = closed;
    settings.locked = (type & kLockedBit) != 0;
    settings.open = (type & kFileClosedBit) == 0;
  } else {
    settings.type = type;
  }
  const std::uint16_t blocks = entry_blocks(entry);
  if (blocks != 0) settings.blocks = blocks;
  const TrackSector start{entry[kEntryFirstTrackOffset], entry[kEntryFirstSectorOffset]};
  if (start != kNoSector) settings.start = start;
  return settings;
}

std::string typed_settings(const RowSettings& settings) {
  std::string text;
  char mark[32];
  if (settings.type) {
    const std::uint8_t type = *settings.type;
    const std::uint8_t code = type & kFileTypeBits;
    // A name is written only for the closed bit plus a known code, since read_marks reads {type
    // PRG} as $82; $c2 or $02 must be written as a byte.
    if ((type & ~(kFileClosedBit | kFileTypeBits)) == 0 && (type & kFileClosedBit) != 0 &&
        code < kFileTypeNames.size()) {
      std::snprintf(mark, sizeof mark, "{type %s}", kFileTypeNames[code].data());
    } else {
      std::snprintf(mark, sizeof mark, "{type $%02x}", static_cast<unsigned>(type));
    }
    text += mark;
  }
  if (settings.blocks) {
    std::snprintf(mark, sizeof mark, "{blocks %u}", static_cast<unsigned>(*settings.blocks));
    text += mark;
  }
  if (settings.locked) text += "{locked}";
  if (settings.open) text += "{open}";
  if (settings.start) {
    std::snprintf(mark, sizeof mark, "{start %d/%d}", settings.start->track,
                  settings.start->sector);
    text += mark;
  }
  if (settings.nocheck) text += "{nocheck}";
  return text;
}

std::string typed_file_mark(std::span<const std::uint8_t> name, std::size_t number,
                            CharacterSet set) {
  std::string text = "{file ";
  if (number != 0) {
    text += '#';
    text += std::to_string(number);
  } else {
    std::size_t length = name.size();
    while (length > 0 && name[length - 1] == kNamePadding) --length;
    for (std::size_t i = 0; i < length; ++i) {
      const std::string& typed = typed_byte(name[i], set);
      // A leading '#' would read as a number, and a '}' would end the mark.
      if ((i == 0 && typed == "#") || typed == "}") {
        // The name "#1" becomes {file {$23}1}; mark_end counts the inner braces when the mark is
        // read.
        char escape[8];
        std::snprintf(escape, sizeof escape, "{$%02x}", static_cast<unsigned>(name[i]));
        text += escape;
      } else {
        text += typed;
      }
    }
  }
  return text + "}";
}

}  // namespace namequilt
