// Both views of an image's listing, the whole listing and the machine's 25
// rows (directory program, relink, LIST and the screen editor, both text
// renderings; the PNG renderer has a target of its own) on a formatted
// disk of any format that the input patches, mostly on its directory track.
// No image may crash it or stop it with anything but a bad chain link, and
// every cell must hold a screen code and a colour the machine has.
//
// Input layout (see make_corpus.py):
//   byte 0   bit 0: lower/upper case set; bit 1: a D71 read in the 1571's
//            double-sided mode; bits 2-4: image (D64 of 35 tracks,
//            35 with error bytes, 40, 40 with error bytes, D71, D71 with
//            error bytes, D81, D81 with error bytes)
//   byte 1   number of patches
//   patches  selector, then for a selector below $E0 an offset in sector
//            (selector mod its sectors) of the directory track (18, or 40 on
//            a D81), for $E0 and above two more bytes that
//            with the selector's low five bits give an offset anywhere in the
//            image; then a length and that many bytes to write there
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art/row_marks.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/charset.h"
#include "disk/blank_disk.h"
#include "disk/directory_entries.h"
#include "disk/disk_image.h"
#include "disk_builder.h"
#include "listing/art_listing.h"
#include "listing/basic_program.h"
#include "listing/directory_listing.h"
#include "listing/listing_check.h"
#include "listing/screen_editor.h"
#include "listing/terminal_render.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kLayouts = 8;
constexpr std::uint8_t kFarPatch = 0xE0;
constexpr int kScreenCodes = 128;
constexpr int kColours = 16;

[[noreturn]] __attribute__((format(printf, 1, 2))) void broken(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("listing: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

struct Input {
  bool lower_case = false;
  bool double_sided = false;
  Bytes image;
};

// The eight formatted images, made once: formatting one per input would
// cost as much as listing it.
const namequilt::DiskImage& blank_image(int layout) {
  static const std::array<namequilt::DiskImage, kLayouts> images = [] {
    using namespace namequilt;
    std::array<DiskImage, kLayouts> made;
    const DiskFormat* formats[] = {&kD64, &kD64FortyTracks, &kD71, &kD81};
    for (int i = 0; i < kLayouts; ++i) {
      made[static_cast<std::size_t>(i)] =
          format_blank_disk(*formats[i / 2], (i & 1) != 0, "", "00", Bam40::SpeedDos);
    }
    return made;
  }();
  return images[static_cast<std::size_t>(layout)];
}

Input decode(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  Input input;
  const std::uint8_t flags = next();
  input.lower_case = (flags & 1) != 0;
  input.double_sided = (flags & 2) != 0;
  const namequilt::DiskImage& blank = blank_image((flags >> 2) & 7);
  input.image = blank.bytes;
  const namequilt::DiskFormat& format = *blank.format;
  const int patches = next();
  for (int p = 0; p < patches && at < size; ++p) {
    const std::uint8_t selector = next();
    std::size_t offset = 0;
    if (selector < kFarPatch) {
      offset = format.sector_offset(format.directory_track, selector % format.directory_sectors()) +
               next();
    } else {
      const std::size_t high = selector & 0x1F;
      const std::size_t middle = next();
      offset = ((high << 16) | (middle << 8) | next()) % input.image.size();
    }
    const std::size_t length = next();
    for (std::size_t i = 0; i < length && at < size; ++i, ++offset) {
      const std::uint8_t value = next();
      if (offset < input.image.size()) input.image[offset] = value;
    }
  }
  return input;
}

std::size_t count_lines(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

namequilt::list::DirectoryListing listed(const namequilt::DiskImage& image,
                                         namequilt::CharacterSet set,
                                         namequilt::list::ListingView view) {
  try {
    return namequilt::list::list_directory(image, set, view);
  } catch (const namequilt::Failure& failure) {
    broken("listing stopped: %s", failure.text.c_str());
  }
}

// Every cell a screen code and a colour of the machine, one text line per
// row in both renderings, and no escape in the plain one.
void check_renderings(const namequilt::Screen& screen) {
  using namespace namequilt;
  using namespace namequilt::list;
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    for (std::size_t c = 0; c < screen.rows[r].size(); ++c) {
      const ScreenCell& cell = screen.rows[r][c];
      if (cell.screen_code >= kScreenCodes)
        broken("row %zu column %zu: screen code %d", r, c, cell.screen_code);
      if (static_cast<int>(cell.colour) >= kColours)
        broken("row %zu column %zu: colour %d", r, c, static_cast<int>(cell.colour));
    }
  }
  const std::string plain = render_terminal(screen, TerminalStyle::Plain);
  const std::string styled = render_terminal(screen, TerminalStyle::Sgr);
  if (plain.find('\x1b') != std::string::npos) broken("escape sequence in the plain text");
  if (count_lines(plain) != screen.rows.size() || count_lines(styled) != screen.rows.size())
    broken("renderings do not have one line per row");
}

// The plain text's lines as code points, each padded with blanks to the
// screen's width.
std::vector<std::u32string> plain_lines(const std::string& text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      code =
          (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    }
    lines.back() += code;
    i += static_cast<std::size_t>(length);
  }
  for (auto& line : lines) line.resize(std::max<std::size_t>(line.size(), 40), U' ');
  return lines;
}

// --check against an independent reading of the same disk: a name that the
// check calls clean is in the plain listing, behind its opening quote, in
// the columns the drive's spacing gives it (the block count, a blank, the
// blanks before the quote), as the characters its bytes stand for.
void check_against_plain_text(const namequilt::DiskImage& image,
                              const namequilt::list::ListedEntries& listed,
                              namequilt::CharacterSet set, const std::string& plain) {
  using namespace namequilt;
  using namespace namequilt::list;
  std::vector<DrawnRow> rows(listed.entries.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].slot = listed.slots[i];
    std::copy_n(listed.entries[i].begin() + kEntryNameOffset, kEntryNameLength,
                rows[i].bytes.begin());
  }
  CheckReport report;
  try {
    report = check_drawn_rows(image, rows, set);
  } catch (const Failure& failure) {
    broken("check stopped: %s", failure.text.c_str());
  }
  std::vector<bool> differs(rows.size(), false);
  for (const RowDifference& difference : report.differences) {
    if (difference.row == 0 || difference.row > rows.size()) broken("a difference in no row");
    differs[difference.row - 1] = true;
  }
  const std::vector<std::u32string> lines = plain_lines(plain);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (differs[i]) continue;
    const auto& entry = listed.entries[i];
    const unsigned blocks = entry[30] | (entry[31] << 8);
    const std::size_t digits = std::to_string(blocks).size();
    const std::size_t blanks = blocks > 0xFF ? 1 : blocks < 10 ? 3 : blocks < 100 ? 2 : 1;
    const std::size_t quote = digits + 1 + blanks;
    std::size_t length = kEntryNameLength;
    while (length > 0 && rows[i].bytes[length - 1] == 0xA0) --length;
    if (length == 0) continue;  // a name of padding alone draws nothing
    std::u32string drawn;
    for (std::size_t k = 0; k < length; ++k) {
      drawn += screen_code_to_unicode(petscii_glyph(rows[i].bytes[k]).screen_code, set);
    }
    const bool shown = std::any_of(lines.begin(), lines.end(), [&](const std::u32string& line) {
      return line[quote] == U'"' && line.compare(quote + 1, length, drawn) == 0;
    });
    if (!shown) broken("entry %zu is called clean, but the plain listing does not show it", i + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace namequilt;
  using namespace namequilt::list;
  Input input = decode(data, size);
  DiskImage image;
  try {
    image = disk_image_from_bytes(input.image, kAllImages);
  } catch (const Failure& failure) {
    broken("image of %zu bytes refused: %s", input.image.size(), failure.text.c_str());
  }
  image.double_sided_mode = input.double_sided;

  const auto set = input.lower_case ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  const DirectoryListing whole = listed(image, set, ListingView::WholeListing);
  // The tall screen may end empty: a clear code that nothing follows leaves
  // it without rows, and the plain text is then empty too.
  if (whole.screen.rows.empty() && !render_terminal(whole.screen, TerminalStyle::Plain).empty())
    broken("text for an empty screen");
  check_renderings(whole.screen);
  // The machine's screen: the same editor on 25 rows, which scroll.
  const DirectoryListing machine = listed(image, set, ListingView::MachineScreen);
  if (machine.screen.rows.size() != static_cast<std::size_t>(kMachineRows))
    broken("the machine's screen has %zu rows", machine.screen.rows.size());
  if (machine.bad_link.has_value() != whole.bad_link.has_value())
    broken("the views disagree about the chain");
  check_renderings(machine.screen);

  // The art of the disk: in the typed form one line per listed entry, each
  // file's line a {file} mark that reads back as its name or number, each art
  // row's line reading back as its entry's type, first track/sector, name and
  // blocks; in the numbers form one line per art row.
  const ListedEntries listed = listed_entries(image);
  const DirectoryChain chain = walk_directory_chain(image);
  const ArtListing typed = art_listing(image, ArtWriting{ArtFormat::Typed, set});
  const ArtListing numbers = art_listing(image, ArtWriting{ArtFormat::Numbers, set});
  std::size_t art_rows = 0;
  for (const auto& entry : listed.entries) {
    art_rows += !entry_holds_file(*image.format, entry, chain.sectors);
  }
  if (count_lines(typed.text) != listed.entries.size() || count_lines(numbers.text) != art_rows)
    broken("art is not one line per listed entry");
  if (typed.bad_link.has_value() != whole.bad_link.has_value()) broken("art and listing differ");
  std::size_t line_start = 0;
  for (const auto& entry : listed.entries) {
    const std::size_t line_end = typed.text.find('\n', line_start);
    const std::string line = typed.text.substr(line_start, line_end - line_start + 1);
    line_start = line_end + 1;
    if (line.size() > 1 && line[line.size() - 2] == ' ') broken("a typed line ends in a blank");
    Bytes name(entry.begin() + kEntryNameOffset, entry.begin() + kEntryNameOffset + 16);
    while (!name.empty() && name.back() == 0xA0) name.pop_back();
    try {
      const TypedArt art = read_typed_art(Bytes(line.begin(), line.end()), "art", set);
      if (entry_holds_file(*image.format, entry, chain.sectors)) {
        if (art.marks.size() != 1 || art.marks[0].kind != MarkKind::File ||
            (art.marks[0].file.number == 0 && art.marks[0].file.name != name)) {
          broken("a file's line is no {file} mark of its name");
        }
        continue;
      }
      const RowSettings settings = art.marks.empty() ? RowSettings{} : art.marks[0].settings;
      EntryBytes expected{};
      for (const std::size_t at :
           {kEntryTypeOffset, kEntryFirstTrackOffset, kEntryFirstSectorOffset, kEntryBlocksOffset,
            kEntryBlocksOffset + 1}) {
        expected[at] = entry[at];
      }
      std::copy_n(entry.begin() + kEntryNameOffset, kEntryNameLength,
                  expected.begin() + kEntryNameOffset);
      if (art.rows.size() != 16 || row_entry(art.rows, settings, RowDefaults{}) != expected) {
        broken("an art row's line reads back as another entry");
      }
    } catch (const Failure& failure) {
      broken("a typed line is refused: %s", failure.text.c_str());
    }
  }
  check_against_plain_text(image, listed, set, render_terminal(whole.screen, TerminalStyle::Plain));

  return 0;
}
