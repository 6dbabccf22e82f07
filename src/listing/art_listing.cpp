#include "listing/art_listing.h"

#include <cerrno>
#include <cstdio>
#include <span>

#include "art/code_rules.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/screen_codes.h"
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
  bool padding_said = false;
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    const auto name = std::span<const std::uint8_t>(listed.entries[i])
                          .subspan(kEntryNameOffset, kEntryNameLength);
    listing.text += form == ArtForm::Typed ? typed_name(name, set)
                                           : numbers_line(name, i + 1, listing, padding_said);
    listing.text += '\n';
  }
  listing.bad_link = listed.bad_link;
  return listing;
}

}  // namespace namequilt::list
