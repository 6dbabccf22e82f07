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
  std::string text;  // one line per listed entry, each ending in a line feed
  // What the form could not carry as it stands, full lines for standard error.
  std::vector<std::string> notices;
  std::optional<BadChainLink> bad_link;  // the listing ends before it
};

// The entries the drive lists, in chain order, as art of `writing.format`
// in `writing.set`, which namequilt-compose takes back. Typed: each file as {file NAME} ({file #N}
// where another file has the same name), each art row as the marks of its settings where they
// differ from the default row, then its name (its $A0 padding left off, bytes without a character
// of the set as {$xx}, a final blank as an escape). The other forms (see write_art): the art rows
// only, the padding at the end of a name as blanks ($20), since namequilt's rows have none; numbers
// are the 16 bytes of each name as $xx. What is left out is said.
ArtListing art_listing(const DiskImage& image, const ArtWriting& writing);

}  // namespace namequilt::list
