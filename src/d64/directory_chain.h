// The directory chain on track 18: the sectors it links, from sector 1 on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "d64/disk_image.h"

namespace namequilt {

// A link that no directory sector may hold: off track 18, to a sector above
// 18, to the BAM sector or back into the chain walked so far.
struct BadChainLink {
  int sector = 0;  // the track-18 sector that holds the link
  int track = 0;
  int next = 0;
  bool operator==(const BadChainLink&) const = default;
};

struct DirectoryChain {
  std::vector<int> sectors;              // in chain order; the sector with a bad link included
  std::optional<BadChainLink> bad_link;  // the first one, where the walk stopped
};

// Walks the chain to its end (a link to track 0) or to its first bad link.
DirectoryChain walk_directory_chain(const DiskImage& image);

// "Directory contains invalid T/S link to T/S\n"
std::string bad_chain_link_message(const BadChainLink& link);

}  // namespace namequilt
