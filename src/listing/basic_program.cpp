#include "listing/basic_program.h"

#include <algorithm>
#include <array>

#include "c64/petscii.h"

namespace namequilt::list {
namespace {

constexpr std::uint8_t kEndOfLine = 0x00;

// newdir sends an $A0 at the second DOS-type byte as this digit.
constexpr std::uint8_t kSecondDosTypePadding = '1';

// The drive indexes its type tables by the low four bits, which reach past
// the five types into the bytes after the tables.
constexpr std::uint8_t kTypeTableIndexMask = 0x0F;
constexpr std::uint8_t kUnclosedMark = '*';
constexpr std::uint8_t kLockedMark = '<';
// gn37 clears bit 7 of every byte after the closing quote.
constexpr std::uint8_t kAfterQuoteMask = 0x7F;

// getnam's three tables of type letters (first, second and third letter,
// indexed by type AND $0F), followed by the ROM bytes that come after them,
// which the higher types reach: type k shows the bytes at k, k+n, k+2n for
// tables of n letters. The 1581's tables have a sixth type, CBM (a
// partition); what follows them is known only for its first byte, $00, and
// taken as $00 throughout.
struct TypeLetters {
  std::array<std::uint8_t, 28> bytes;
  std::size_t stride;
};
constexpr TypeLetters k1541TypeLetters{
    {
        'D',  'S',  'P',  'U',  'R',   // first letters
        'E',  'E',  'R',  'S',  'E',   // second letters
        'L',  'Q',  'G',  'R',  'L',   // third letters
        0x08, 0x00, 0x00, 0x3F, 0x7F,  // the ROM bytes after them
        0xBF, 0xFF, 0x11, 0x12, 0x13, 0x15,
    },
    5};
constexpr TypeLetters k1581TypeLetters{{
                                           'D', 'S', 'P', 'U', 'R', 'C',  // first letters
                                           'E', 'E', 'R', 'S', 'E', 'B',  // second letters
                                           'L', 'Q', 'G', 'R', 'L', 'M',  // third letters
                                       },
                                       6};
// The drives' tables spell the type names every tool takes.
constexpr bool spells_file_type_names(const TypeLetters& letters) {
  for (std::size_t code = 0; code < kFileTypeNames.size(); ++code) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (letters.bytes[code + k * letters.stride] != kFileTypeNames[code][k]) return false;
    }
  }
  return true;
}
static_assert(spells_file_type_names(k1541TypeLetters) && spells_file_type_names(k1581TypeLetters));
static_assert(kTypeTableIndexMask + 2 * k1541TypeLetters.stride < 26);
static_assert(kTypeTableIndexMask + 2 * k1581TypeLetters.stride < k1581TypeLetters.bytes.size());

// How a drive's DOS lists a directory where drives differ: the 1571 lists
// as the 1541 does; the 1581 has its own type table and sends an $A0 at the
// second DOS-type byte as a blank like any other.
struct DriveListing {
  const TypeLetters* letters;
  bool second_dos_type_padding_as_digit;
};

DriveListing drive_listing(Drive drive) {
  if (drive == Drive::Cbm1581) return {&k1581TypeLetters, false};
  return {&k1541TypeLetters, true};
}

// Positions in an entry's text, counted from the opening quote: the 16 name
// bytes, the byte after them (where the closing quote goes when the name
// holds neither $22 nor $A0), then the type field.
constexpr std::size_t kNameStart = 1;
constexpr std::size_t kUnclosedMarkAt = kNameStart + kEntryNameLength + 1;
constexpr std::size_t kTypeAt = kUnclosedMarkAt + 1;
constexpr std::size_t kTypeLength = 3;
constexpr std::size_t kLockedMarkAt = kTypeAt + kTypeLength;

// gn10: blanks before the opening quote, so that the names line up. For a
// count of 256 or more only the high byte is tested, which gives one blank.
std::size_t blanks_before_quote(unsigned blocks) {
  if (blocks > 0xFF) return 1;
  if (blocks < 10) return 3;
  if (blocks < 100) return 2;
  return 1;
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

}  // namespace

std::vector<std::uint8_t> entry_line_text(std::span<const std::uint8_t, kEntrySize> entry,
                                          Drive drive) {
  std::vector<ListingEvent> unused;
  return entry_line_text(entry, kNoSource, unused, drive);
}

std::vector<std::uint8_t> entry_line_text(std::span<const std::uint8_t, kEntrySize> entry,
                                          std::uint32_t first_source,
                                          std::vector<ListingEvent>& events, Drive drive) {
  const TypeLetters& type_letters = *drive_listing(drive).letters;
  const unsigned blocks = entry_blocks(entry);
  const std::uint8_t type = entry[kEntryTypeOffset];
  const auto name = entry.subspan<kEntryNameOffset, kEntryNameLength>();

  // The text starts as blanks and is filled in around the opening quote.
  std::vector<std::uint8_t> text(kEntryLineTextLength, kBlank);
  const auto quote = text.begin() + static_cast<std::ptrdiff_t>(blanks_before_quote(blocks));
  const auto at = [&](std::size_t position) -> std::uint8_t& {
    return quote[static_cast<std::ptrdiff_t>(position)];
  };
  at(0) = kQuote;
  std::copy(name.begin(), name.end(), quote + kNameStart);

  // gn14/gn15: '*' for a file not closed, the three letters, '<' if locked.
  if ((type & kFileClosedBit) == 0) at(kUnclosedMarkAt) = kUnclosedMark;
  const std::size_t letters = type & kTypeTableIndexMask;
  for (std::size_t i = 0; i < kTypeLength; ++i) {
    at(kTypeAt + i) = type_letters.bytes[letters + i * type_letters.stride];
  }
  if ((type & kLockedBit) != 0) at(kLockedMarkAt) = kLockedMark;

  // gn22-gn37: the closing quote goes on the first $22 or $A0 of the name (a
  // quote in the name is itself the closing one), else after the name; every
  // byte after it loses bit 7, so no keyword and no shifted code follows it.
  const auto name_end = std::find_if(name.begin(), name.end(),
                                     [](std::uint8_t b) { return b == kQuote || b == kPadding; });
  const auto closing = quote + kNameStart + (name_end - name.begin());
  *closing = kQuote;
  std::for_each(closing + 1, text.end(), [](std::uint8_t& b) { b &= kAfterQuoteMask; });
  if (first_source != kNoSource) {
    const auto source_of = [&](auto it) {
      return first_source + static_cast<std::uint32_t>(it - text.begin());
    };
    if (name_end != name.end()) {
      events.push_back(
          ListingEvent{*name_end == kQuote ? Happening::ClosingQuote : Happening::PaddingQuote,
                       source_of(closing), *name_end});
    }
    for (auto it = name_end == name.end() ? name.end() : name_end + 1; it != name.end(); ++it) {
      if ((*it & ~kAfterQuoteMask) == 0) continue;
      const auto at = quote + kNameStart + (it - name.begin());
      events.push_back(ListingEvent{Happening::BitSevenCleared, source_of(at), *it, *at});
    }
  }
  return text;
}

std::vector<std::uint8_t> header_line_text(const DiskImage& image) {
  const auto header = header_sector(image);
  const HeaderLayout& layout = image.format->header;
  const std::size_t second_dos_type = layout.dos_type_offset + 1;
  const bool digit = drive_listing(image.format->drive).second_dos_type_padding_as_digit;
  // newdir: every $A0 of the name, ID and DOS type is sent as a blank, but
  // at the second DOS-type byte as '1' (not on the 1581).
  const auto unpadded = [&](std::size_t offset) -> std::uint8_t {
    if (header[offset] != kPadding) return header[offset];
    return digit && offset == second_dos_type ? kSecondDosTypePadding : kBlank;
  };
  std::vector<std::uint8_t> text{kReverseOn, kQuote};
  for (std::size_t i = 0; i < kDiskNameLength; ++i)
    text.push_back(unpadded(layout.name_offset + i));
  text.push_back(kQuote);
  text.push_back(kBlank);
  for (std::size_t i = 0; i < kDiskIdFieldLength; ++i)
    text.push_back(unpadded(layout.id_offset + i));
  return text;
}

// The free bits of a track's bitmap, every bit of its bytes counted.
unsigned free_bits(const DiskImage& image, const BamRun& run, int track) {
  const std::size_t at =
      image.format->sector_offset(run.bitmap_sector.track, run.bitmap_sector.sector) +
      run.bitmap_offset + run.bitmap_stride * static_cast<std::size_t>(track - run.first_track);
  unsigned bits = 0;
  for (std::size_t k = 0; k < run.bitmap_bytes; ++k) {
    for (std::uint8_t byte = image.bytes.at(at + k); byte != 0; byte &= byte - 1) ++bits;
  }
  return bits;
}

// nfcalc: the free counts of the tracks in the BAM but the directory track;
// a 40-track image's extra tracks are in no entry the drive reads. The 1571
// counts side 1 only in double-sided mode, for a disk flagged double-sided
// whose 53/0 reads, and then from the free bits of 53/0's bitmaps, track 53
// included: the drive was seen to ignore the counts at 18/0 $DD-$FF. The 1581
// counts nothing on a disk whose BAM sectors are not signed.
unsigned free_blocks(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  const int last_track = drive_track_limit(image);
  unsigned free = 0;
  for (const BamRun& run : format.bam_runs()) {
    if (run.first_track > last_track) continue;
    if (format.drive == Drive::Cbm1571 && run.first_track > kD64.tracks) {
      for (int track = run.first_track; track <= run.last_track; ++track) {
        free += free_bits(image, run, track);
      }
      continue;
    }
    if (format.drive == Drive::Cbm1581) {
      const ConstSector bam = sector_at(image, run.count_sector);
      if (bam[kD81BamVersionOffset] != kD81BamVersion ||
          bam[kD81BamVersionOffset + 1] != kD81BamVersionComplement) {
        return 0;
      }
    }
    for (int track = run.first_track; track <= run.last_track; ++track) {
      if (track != format.directory_track) free += bam_free_count(image, track);
    }
  }
  return free;
}

ListedEntries listed_entries(const DiskImage& image) {
  ListedEntries listed;
  const DirectoryChain chain = walk_directory_chain(image, ChainRule::Drive);
  for (std::size_t s = 0; s < chain.sectors.size(); ++s) {
    const auto sector_bytes = sector_at(image, chain.sectors[s]);
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      const auto entry = sector_bytes.subspan(slot * kEntrySize).first<kEntrySize>();
      if (entry[kEntryTypeOffset] == kScratchedType) continue;
      listed.slots.push_back(s * kEntriesPerSector + slot);
      auto& copy = listed.entries.emplace_back();
      std::copy(entry.begin(), entry.end(), copy.begin());
    }
  }
  listed.bad_link = chain.bad_link;
  return listed;
}

namespace {

// The entries a C64 shows: none after a read failure.
std::vector<std::array<std::uint8_t, kEntrySize>> shown_entries(const DiskImage& image) {
  ListedEntries listed = listed_entries(image);
  if (listed.bad_link && is_read_failure(*listed.bad_link)) return {};
  return std::move(listed.entries);
}

}  // namespace

std::optional<std::string> other_mode_notice(const DiskImage& image) {
  if (image.format->drive != Drive::Cbm1571) return std::nullopt;
  DiskImage other = image;
  other.double_sided_mode = !image.double_sided_mode;
  const auto own = shown_entries(image);
  const auto others = shown_entries(other);
  if (own == others) return std::nullopt;
  std::string text = other.double_sided_mode
                         ? "a 1571 in its double-sided mode lists other entries of this disk"
                         : "a 1571 in 1541 mode, as it starts with a C64, lists other entries of "
                           "this disk";
  if (own.size() != others.size()) {
    text += ": " + std::to_string(others.size()) + ", not " + std::to_string(own.size());
  }
  return text + "\n";
}

DirectoryProgram directory_program(const DiskImage& image) {
  ProgramTrace unused;
  return directory_program(image, unused);
}

DirectoryProgram directory_program(const DiskImage& image, ProgramTrace& trace) {
  DirectoryProgram program;
  trace.listed = listed_entries(image);
  const ListedEntries& listed = trace.listed;
  trace.origins.clear();
  trace.opening_quotes.clear();
  trace.text_starts.clear();
  program.bad_link = listed.bad_link;
  // LOAD"$",8 fails: no program is loaded, and no entry is listed.
  if (program.bad_link && is_read_failure(*program.bad_link)) {
    trace.listed.entries.clear();
    trace.listed.slots.clear();
    return program;
  }
  std::vector<std::uint8_t>& bytes = program.bytes;
  append_word(bytes, kDirectoryLoadAddress);
  append_line(bytes, kHeaderLineNumber, header_line_text(image));
  trace.origins.assign(bytes.size(), ByteOrigin{});
  trace.origins.back().line_end = true;
  constexpr std::size_t kLineHeader = 4;  // link and line number
  for (std::size_t n = 0; n < listed.entries.size(); ++n) {
    const auto& entry = listed.entries[n];
    const unsigned blocks = entry_blocks(entry);
    const std::size_t text_at = bytes.size() + kLineHeader;
    append_line(bytes, blocks,
                entry_line_text(entry, static_cast<std::uint32_t>(text_at), trace.events,
                                image.format->drive));
    trace.origins.resize(bytes.size(), ByteOrigin{});
    const std::size_t quote_at = text_at + blanks_before_quote(blocks);
    trace.opening_quotes.push_back(quote_at);
    trace.text_starts.push_back(text_at);
    for (std::size_t i = text_at - kLineHeader; i < bytes.size(); ++i) {
      trace.origins[i].entry = static_cast<std::int32_t>(n);
    }
    trace.origins.back().line_end = true;
    trace.origins[quote_at].opening_quote = true;
    for (std::size_t k = 0; k < kEntryNameLength; ++k) {
      trace.origins[quote_at + kNameStart + k].name_column = static_cast<std::int8_t>(k);
    }
  }
  if (!program.bad_link) {
    std::vector<std::uint8_t> blocks_free;
    append_text(blocks_free, "BLOCKS FREE.");
    blocks_free.resize(blocks_free.size() + kBlocksFreeTrailingBlanks, kBlank);
    // The count is a 16-bit line number; 80 tracks of 40 cannot exceed it.
    append_line(bytes, free_blocks(image), blocks_free);
    trace.origins.resize(bytes.size(), ByteOrigin{});
    trace.origins.back().line_end = true;
  }
  append_word(bytes, 0);
  trace.origins.resize(bytes.size(), ByteOrigin{});
  return program;
}

std::vector<BasicLine> relink_program(std::span<const std::uint8_t> program,
                                      std::vector<std::size_t>* text_offsets) {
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
    if (text_offsets != nullptr) text_offsets->push_back(kLoadAddressLength + line + kText);
    // ... but the relinking scan starts one byte later, so a zero as the very
    // first text byte does not end the line for it.
    std::size_t end = line + kText + 1;
    while (at(end) != 0) ++end;
    line = end + 1;
  }
  return lines;
}

}  // namespace namequilt::list
