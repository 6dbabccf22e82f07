#include "listing/art_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>

#include "art/code_rules.h"
#include "art/row_marks.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/screen_codes.h"
#include "disk/directory_entries.h"
#include "listing/basic_program.h"

namespace namequilt::list {
namespace {

constexpr std::uint8_t kBlank = 0x20;

std::string numbers_line(std::span<const std::uint8_t> name, std::size_t line_number,
                         ArtListing& listing, bool& padding_said) {
  std::size_t length = name.size();
  while (length > 0 && name[length - 1] == kNamePadding) --length;
  if (length < name.size() && !padding_said) {
    listing.notices.push_back(
        "the names' $A0 padding is written as blanks ($20): namequilt's rows have no padding; "
        "--art keeps it\n");
    padding_said = true;
  }
  std::string line;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::uint8_t byte = i < length ? name[i] : kBlank;
    char number[8];
    std::snprintf(number, sizeof number, "%s$%02x", i == 0 ? "" : " ", unsigned{byte});
    line += number;
    if (i < length && !is_legal_petscii(byte)) {
      char notice[160];
      std::snprintf(notice, sizeof notice,
                    "the name on line %zu holds $%02x, which the numbers form cannot carry; "
                    "--art writes it as {$%02x}\n",
                    line_number, unsigned{byte}, unsigned{byte});
      listing.notices.emplace_back(notice);
    }
  }
  return line;
}

}  // namespace

ArtListing art_listing(const DiskImage& image, ArtForm form, CharacterSet set) {
  ArtListing listing;
  const ListedEntries listed = listed_entries(image);
  const DirectoryChain chain = walk_directory_chain(image);
  const DiskFormat& format = *image.format;
  const auto name_of = [](const EntryBytes& entry) {
    return std::span<const std::uint8_t>(entry).subspan(kEntryNameOffset, kEntryNameLength);
  };
  // The files in chain order, and how many bear each one's name: a name that
  // is not unique is written as the file's number.
  std::vector<std::size_t> files;
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    if (entry_holds_file(format, listed.entries[i], chain.sectors)) files.push_back(i);
  }
  const auto name_is_unique = [&](std::size_t entry) {
    return std::count_if(files.begin(), files.end(), [&](std::size_t other) {
             return std::ranges::equal(name_of(listed.entries[other]),
                                       name_of(listed.entries[entry]));
           }) == 1;
  };
  bool padding_said = false;
  std::size_t file_number = 0;
  std::size_t lines = 0;
  bool settings_left_out = false;
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    const EntryBytes& entry = listed.entries[i];
    const auto name = name_of(entry);
    const bool file = file_number < files.size() && files[file_number] == i;
    if (file) ++file_number;
    if (form == ArtForm::Typed) {
      listing.text +=
          file ? typed_file_mark(name, name_is_unique(i) ? 0 : file_number, set)
               : typed_settings(settings_of_row_entry(entry)) + typed_row_text(name, set);
    } else if (file) {
      continue;
    } else {
      settings_left_out = settings_left_out || settings_of_row_entry(entry) != RowSettings{};
      listing.text += numbers_line(name, ++lines, listing, padding_said);
    }
    listing.text += '\n';
  }
  if (form != ArtForm::Typed && !files.empty()) {
    listing.notices.push_back(std::to_string(files.size()) +
                              (files.size() == 1 ? " file is" : " files are") +
                              " left out: only the typed form places files ({file NAME}); "
                              "--art keeps them\n");
  }
  if (settings_left_out) {
    listing.notices.push_back(
        "the rows' own type, blocks and first sector are left out: only the typed form carries "
        "them; --art keeps them\n");
  }
  listing.bad_link = listed.bad_link;
  return listing;
}

}  // namespace namequilt::list
