#include "listing/art_listing.h"

#include <algorithm>
#include <span>

#include "art/row_marks.h"
#include "art/typed_text.h"
#include "c64/typed_characters.h"
#include "disk/directory_entries.h"
#include "listing/basic_program.h"

namespace namequilt::list {

ArtListing art_listing(const DiskImage& image, const ArtWriting& writing) {
  ArtListing listing;
  const ListedEntries listed = listed_entries(image);
  const DirectoryChain chain = walk_directory_chain(image);
  const DiskFormat& format = *image.format;
  const CharacterSet set = writing.set;
  const bool typed = writing.format == ArtFormat::Typed;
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
             const auto other_name = name_of(listed.entries[other]);
             const auto name = name_of(listed.entries[entry]);
             return std::equal(other_name.begin(), other_name.end(), name.begin(), name.end());
           }) == 1;
  };
  // The typed form places files and carries the rows' settings. The editor
  // forms carry every entry, the files as their names (which name a file's
  // row when the art is read back); numbers and asm the art rows' names.
  const bool with_files = writing.format != ArtFormat::Numbers && writing.format != ArtFormat::Asm;
  std::vector<std::uint8_t> rows;
  std::size_t file_number = 0;
  std::size_t rows_with_settings = 0;
  std::size_t files_left_out = 0;
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    const EntryBytes& entry = listed.entries[i];
    const auto name = name_of(entry);
    const bool file = file_number < files.size() && files[file_number] == i;
    if (file) ++file_number;
    if (typed) {
      listing.text +=
          file ? typed_file_mark(name, name_is_unique(i) ? 0 : file_number, set)
               : typed_settings(settings_of_row_entry(entry)) + typed_row_text(name, set);
      listing.text += '\n';
      continue;
    }
    if (file && !with_files) {
      ++files_left_out;
      continue;
    }
    if (!file && settings_of_row_entry(entry) != RowSettings{}) ++rows_with_settings;
    rows.insert(rows.end(), name.begin(), name.end());
  }
  if (!typed) {
    ArtWriting form = writing;
    if (with_files) form.rows_with_settings = rows_with_settings;
    WrittenArt art = write_art(rows, form);
    listing.text.assign(art.bytes.begin(), art.bytes.end());
    listing.notices = std::move(art.notices);
  }
  if (files_left_out > 0) {
    listing.notices.push_back(std::to_string(files_left_out) +
                              (files_left_out == 1 ? " file is" : " files are") +
                              " left out: only the typed form places files ({file NAME}); "
                              "--art keeps them\n");
  }
  if (!with_files && rows_with_settings > 0) {
    listing.notices.push_back(
        "the rows' own type, blocks and first sector are left out: only the typed form carries "
        "them; --art keeps them\n");
  }
  listing.bad_link = listed.bad_link;
  return listing;
}

}  // namespace namequilt::list
