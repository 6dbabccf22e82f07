#include "list/basic_program.h"

#include <algorithm>
#include <array>

#include "list/petscii.h"
#include "messages.h"

namespace namequilt::list {
namespace {

constexpr std::uint8_t kEndOfLine = 0x00;

constexpr std::size_t kDiskNameOffset = 0x90;
constexpr std::size_t kDiskNameLength = 16;
// Two ID bytes, the $A0 between them and the DOS type, and the DOS type itself.
constexpr std::size_t kDiskIdOffset = 0xA2;
constexpr std::size_t kDiskIdLength = 5;

constexpr std::size_t kBlocksLowOffset = 30;
constexpr std::size_t kBlocksHighOffset = 31;
constexpr std::uint8_t kFileTypeMask = 0x07;
constexpr std::uint8_t kLockedBit = 0x40;
constexpr std::uint8_t kScratchedType = 0x00;

// Types 5 to 7 have no name in the drive's table; what a 1541 shows for them
// depends on the ROM bytes behind that table, so they are shown as "???".
constexpr std::array<const char*, 8> kFileTypeNames{"DEL", "SEQ", "PRG", "USR",
                                                    "REL", "???", "???", "???"};

std::span<const std::uint8_t, kSectorSize> sector_of(const DiskImage& image, int sector) {
  const std::size_t offset = kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
  return std::span<const std::uint8_t, kSectorSize>(image.bytes.data() + offset, kSectorSize);
}

// Blanks a 1541 puts after the block count so that the names line up.
std::size_t blanks_after_block_count(unsigned blocks) {
  if (blocks < 10) return 3;
  if (blocks < 100) return 2;
  if (blocks < 1000) return 1;
  return 0;
}

void append_text(std::vector<std::uint8_t>& bytes, const char* text) {
  for (; *text != '\0'; ++text) bytes.push_back(static_cast<std::uint8_t>(*text));
}

void append_word(std::vector<std::uint8_t>& bytes, unsigned word) {
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
}

void append_line(std::vector<std::uint8_t>& program, unsigned number,
                 std::span<const std::uint8_t> text) {
  append_word(program, kDriveLineLink);
  append_word(program, number);
  program.insert(program.end(), text.begin(), text.end());
  program.push_back(kEndOfLine);
}

// An $A0 outside the quotes is sent as a blank: a real listing shows blanks
// there, where LIST would otherwise expand $A0 into the keyword CLOSE.
std::uint8_t outside_quotes(std::uint8_t byte) {
  return byte == kPadding ? kBlank : byte;
}

}  // namespace

std::vector<int> directory_chain(const DiskImage& image) {
  std::array<bool, kTrack18Sectors> visited{};
  std::vector<int> chain;
  int sector = kFirstDirectorySector;
  while (true) {
    visited[static_cast<std::size_t>(sector)] = true;
    chain.push_back(sector);
    const auto bytes = sector_of(image, sector);
    const int track = bytes[kLinkTrackOffset];
    const int next = bytes[kLinkSectorOffset];
    if (track == 0) return chain;
    if (track != kDirectoryTrack || next >= kTrack18Sectors || next == kBamSector ||
        visited[static_cast<std::size_t>(next)]) {
      quit_with_format("Directory contains invalid T/S link to %i/%i\n", track, next);
    }
    sector = next;
  }
}

std::vector<std::uint8_t> entry_line_text(std::span<const std::uint8_t, kEntrySize> entry) {
  const unsigned blocks = entry[kBlocksLowOffset] | (entry[kBlocksHighOffset] << 8);
  const std::uint8_t type = entry[kEntryTypeOffset];
  const auto name = entry.subspan<kEntryNameOffset, kEntryNameLength>();

  std::vector<std::uint8_t> text(blanks_after_block_count(blocks), kBlank);
  text.push_back(kQuote);
  const auto name_end = std::find(name.begin(), name.end(), kPadding);
  text.insert(text.end(), name.begin(), name_end);
  text.push_back(kQuote);
  if (name_end != name.end()) {
    // The closing quote took the place of the first $A0; the rest of the
    // field follows it, and the quote's own place at the end stays blank.
    std::transform(name_end + 1, name.end(), std::back_inserter(text), outside_quotes);
    text.push_back(kBlank);
  }
  text.push_back((type & kFileClosedBit) != 0 ? kBlank : '*');
  append_text(text, kFileTypeNames[type & kFileTypeMask]);
  text.push_back((type & kLockedBit) != 0 ? '<' : kBlank);
  if (text.size() < kEntryLineTextLength) text.resize(kEntryLineTextLength, kBlank);
  return text;
}

std::vector<std::uint8_t> header_line_text(const DiskImage& image) {
  const auto bam = sector_of(image, kBamSector);
  const auto name = bam.subspan<kDiskNameOffset, kDiskNameLength>();
  std::vector<std::uint8_t> text{kReverseOn, kQuote};
  // Room for the whole line first: g++ 12 at -O3 misreads an insert that
  // grows a two-byte vector as a write out of bounds.
  text.reserve(text.size() + name.size() + 2 + kDiskIdLength);
  text.insert(text.end(), name.begin(), name.end());
  text.push_back(kQuote);
  text.push_back(kBlank);
  const auto id = bam.subspan<kDiskIdOffset, kDiskIdLength>();
  std::transform(id.begin(), id.end(), std::back_inserter(text), outside_quotes);
  return text;
}

unsigned free_blocks(const DiskImage& image) {
  const auto bam = sector_of(image, kBamSector);
  unsigned free = 0;
  for (int track = kBamFirstTrack; track <= kBamLastTrack; ++track) {
    if (track != kDirectoryTrack) free += bam[kBamEntrySize * static_cast<std::size_t>(track)];
  }
  return free;
}

std::vector<std::uint8_t> directory_program(const DiskImage& image) {
  std::vector<std::uint8_t> program;
  append_word(program, kDirectoryLoadAddress);
  append_line(program, kHeaderLineNumber, header_line_text(image));
  for (const int sector : directory_chain(image)) {
    const auto bytes = sector_of(image, sector);
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      const auto entry = bytes.subspan(slot * kEntrySize).first<kEntrySize>();
      if (entry[kEntryTypeOffset] == kScratchedType) continue;
      const unsigned blocks = entry[kBlocksLowOffset] | (entry[kBlocksHighOffset] << 8);
      append_line(program, blocks, entry_line_text(entry));
    }
  }
  std::vector<std::uint8_t> blocks_free;
  append_text(blocks_free, "BLOCKS FREE.");
  blocks_free.resize(blocks_free.size() + kBlocksFreeTrailingBlanks, kBlank);
  // The count is a 16-bit line number; 35 tracks cannot exceed it.
  append_line(program, free_blocks(image), blocks_free);
  append_word(program, 0);
  return program;
}

std::vector<BasicLine> relink_program(std::span<const std::uint8_t> program) {
  constexpr std::size_t kLoadAddressLength = 2;
  const auto memory = program.size() > kLoadAddressLength ? program.subspan(kLoadAddressLength)
                                                          : std::span<const std::uint8_t>();
  // Memory past the loaded bytes is taken as zeros.
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < memory.size() ? memory[i] : 0; };

  // Offsets within a line: link (2 bytes), line number (2 bytes), text.
  constexpr std::size_t kLinkHigh = 1;
  constexpr std::size_t kNumberLow = 2;
  constexpr std::size_t kNumberHigh = 3;
  constexpr std::size_t kText = 4;

  std::vector<BasicLine> lines;
  std::size_t line = 0;
  while (at(line + kLinkHigh) != 0) {
    BasicLine basic_line;
    basic_line.number =
        static_cast<std::uint16_t>(at(line + kNumberLow) | (at(line + kNumberHigh) << 8));
    // LIST prints from the first text byte up to a zero ...
    for (std::size_t i = line + kText; at(i) != 0; ++i) basic_line.text.push_back(at(i));
    lines.push_back(std::move(basic_line));
    // ... but the relinking scan starts one byte later, so a zero as the very
    // first text byte does not end the line for it.
    std::size_t end = line + kText + 1;
    while (at(end) != 0) ++end;
    line = end + 1;
  }
  return lines;
}

}  // namespace namequilt::list
