// namequilt-list's job as one pure function: a disk image and the settings
// in, the listing's screen, its text and the notices out. The PNG picture is
// drawn from the screen by the PNG renderer, apart, so that only what wants
// pictures links it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "c64/screen.h"
#include "disk/directory_chain.h"
#include "disk/disk_image.h"
#include "listing/art_forms.h"
#include "listing/directory_listing.h"
#include "listing/listing_play.h"

namespace namequilt {

struct ListJob {
  list::ListingView view = list::ListingView::WholeListing;
  CharacterSet set = CharacterSet::UpperGraphics;
  bool styled = false;            // the text with SGR colours and reverse video
  std::optional<ArtWriting> art;  // the names as art instead of the listing
  bool played = false;            // also the listing as it plays, for an animation
  // After the listing, each name's bytes and what the machine does with them.
  bool explain = false;
  // A D71 as a 1571 in double-sided mode reads it; otherwise in 1541 mode,
  // as a C64 meets it at power-on.
  bool double_sided = false;
};

struct ListedDisk {
  Screen screen;                     // the listing's screen (none for art)
  std::string text;                  // what goes to standard output
  std::vector<std::string> notices;  // whole lines for standard error
  // With `played`: the frames as LIST prints them, then the cursor blinking
  // on the final screen.
  list::ListingPlay play;
  // The chain link that ended the listing early: what stands before it is
  // listed, then the link is reported.
  std::optional<BadChainLink> bad_link;
};

ListedDisk list_disk(const DiskImage& image, const ListJob& job);

}  // namespace namequilt
