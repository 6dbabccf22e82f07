#include "d64/directory_chain.h"

#include <array>
#include <cstdio>

namespace namequilt {

DirectoryChain walk_directory_chain(const DiskImage& image) {
  std::array<bool, kTrack18Sectors> visited{};
  DirectoryChain chain;
  int sector = kFirstDirectorySector;
  while (true) {
    visited[static_cast<std::size_t>(sector)] = true;
    chain.sectors.push_back(sector);
    const std::size_t offset = kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
    const int track = image.bytes.at(offset + kLinkTrackOffset);
    const int next = image.bytes.at(offset + kLinkSectorOffset);
    if (track == 0) return chain;
    if (track != kDirectoryTrack || next >= kTrack18Sectors || next == kBamSector ||
        visited[static_cast<std::size_t>(next)]) {
      chain.bad_link = BadChainLink{sector, track, next};
      return chain;
    }
    sector = next;
  }
}

std::string bad_chain_link_message(const BadChainLink& link) {
  char text[64];
  std::snprintf(text, sizeof text, "Directory contains invalid T/S link to %i/%i\n", link.track,
                link.next);
  return text;
}

}  // namespace namequilt
