// namequilt-list --art: the names of the listed entries as art that
// namequilt-compose reads back, one line per entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "c64/screen.h"
#include "disk/directory_chain.h"
#include "disk/disk_image.h"
#include "listing/art_forms.h"
#include "listing/directory_listing.h"

namespace namequilt::list {

struct ArtListing {
  std::string text;  // the art's bytes: for the text forms one line per listed entry
  // What the form could not carry as it stands, full lines for standard error.
  std::vector<std::string> notices;
  std::optional<BadChainLink> bad_link;  // the listing ends before it
};

// The names of the entries the drive lists, in chain order, as art of
// `writing.format` (see write_art). Typed: the typed form's line of each name
// (its $A0 padding left off, bytes without a character of the set as {$xx}).
// Numbers: the 16 bytes of each name as $xx, the padding at its end as blanks
// ($20), since namequilt's rows have none.
ArtListing art_listing(const DiskImage& image, const ArtWriting& writing);

}  // namespace namequilt::list
