// The directory as a C64 receives it: the BASIC program a 1541 sends for
// LOAD"$",8, and the lines BASIC finds in it once it has relinked it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/directory_chain.h"
#include "disk/disk_image.h"
#include "listing/listing_events.h"

namespace namequilt::list {

// The drive sends the directory for this address; LOAD"$",8 puts it at the
// start of BASIC instead, which changes nothing in what LIST shows.
inline constexpr std::uint16_t kDirectoryLoadAddress = 0x0401;
// Every line the drive sends carries this dummy link; BASIC replaces it.
inline constexpr std::uint16_t kDriveLineLink = 0x0101;
// Header: drive number 0 as its line number.
inline constexpr std::uint16_t kHeaderLineNumber = 0;
// Text bytes of an entry line: blanks after the block count, the quoted name,
// type and flags, then trailing blanks up to this fixed length (a 32-byte line).
inline constexpr std::size_t kEntryLineTextLength = 27;
inline constexpr std::size_t kBlocksFreeTrailingBlanks = 13;

// The 27-byte text of the line for one 32-byte directory entry, as the
// drive's getnam builds it.
std::vector<std::uint8_t> entry_line_text(std::span<const std::uint8_t, kEntrySize> entry,
                                          Drive drive = Drive::Cbm1541);

// The same text, and what the drive did to the name on the way: the closing
// quote it found in the name, the bytes whose bit 7 it cleared. Each event's
// source is `first_source` plus the byte's position in the text.
std::vector<std::uint8_t> entry_line_text(std::span<const std::uint8_t, kEntrySize> entry,
                                          std::uint32_t first_source,
                                          std::vector<ListingEvent>& events,
                                          Drive drive = Drive::Cbm1541);

// The text of the header line (newdir): reverse on, the disk name in quotes,
// a blank, the ID, the byte between and the DOS type.
std::vector<std::uint8_t> header_line_text(const DiskImage& image);

// BLOCKS FREE: the BAM's free counts of the tracks the drive counts, the
// directory track not counted.
unsigned free_blocks(const DiskImage& image);

// The entries the drive lists, in chain order: those whose type byte is not
// $00, in every sector of the chain up to and including the one with a bad
// link, if one ends it. After a read failure (is_read_failure) the C64 lists
// none of them, but they are what the disk holds before it.
struct ListedEntries {
  std::vector<std::array<std::uint8_t, kEntrySize>> entries;
  std::vector<std::size_t> slots;  // each entry's index along the chain, from 0
  std::optional<BadChainLink> bad_link;
};
ListedEntries listed_entries(const DiskImage& image);

// For a D71, when the 1571's other mode (1541 mode, or double-sided mode,
// whichever the image is not read in) lists other entries than its own, a
// line that says so, with a line feed; BLOCKS FREE is not compared. Nothing
// for another format, or when both list the same entries.
std::optional<std::string> other_mode_notice(const DiskImage& image);

// The whole program as the drive sends it: load address, header line, one
// line per entry whose type byte is not $00 in every sector of the chain,
// "BLOCKS FREE." and the end link. An invalid link in the chain ends the
// program after the entries of the sector that holds it, without the free
// count; after a read failure no program is loaded (no bytes), and the
// trace lists no entry.
struct DirectoryProgram {
  std::vector<std::uint8_t> bytes;
  std::optional<BadChainLink> bad_link;
};
DirectoryProgram directory_program(const DiskImage& image);

// Where a byte of the directory program comes from.
struct ByteOrigin {
  std::int32_t entry = -1;       // the listed entry, from 0; -1 for every other line
  std::int8_t name_column = -1;  // 0..15 for a byte of the entry's name
  bool opening_quote = false;    // the quote the drive puts before the name
  bool line_end = false;         // the $00 the drive ends a line with
};

// What directory_program can tell besides the bytes: the origin of every
// byte (as long as the program), each listed entry's opening quote and the
// drive's events.
struct ProgramTrace {
  ListedEntries listed;
  std::vector<ByteOrigin> origins;
  std::vector<std::size_t> opening_quotes;  // program offsets, one per listed entry
  std::vector<std::size_t> text_starts;     // each entry line's first text byte
  std::vector<ListingEvent> events;
};
DirectoryProgram directory_program(const DiskImage& image, ProgramTrace& trace);

// A line as BASIC holds it after relinking: number and text, without the $00.
struct BasicLine {
  std::uint16_t number = 0;
  std::vector<std::uint8_t> text;
  bool operator==(const BasicLine&) const = default;
};

// Relinks `program` (load address first) the way BASIC does after LOAD
// (LINKPRG, $A533): each
// line runs from its text to the next $00, so a $00 inside a name ends the
// line early and the bytes after it are taken as the next link and line
// number. The program ends at a link whose high byte is $00.
// With `text_offsets` the offset in `program` of each line's first text byte.
std::vector<BasicLine> relink_program(std::span<const std::uint8_t> program,
                                      std::vector<std::size_t>* text_offsets = nullptr);

}  // namespace namequilt::list
