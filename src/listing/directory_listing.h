// The directory a disk image shows after LOAD"$",8 and LIST: the drive's
// program, relinked and listed by BASIC onto a screen model.
#pragma once

#include <optional>

#include "c64/screen.h"
#include "disk/directory_chain.h"
#include "disk/disk_image.h"
#include "listing/basic_program.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

// Which screen the listing is shown on: the whole listing on a tall screen
// that never scrolls, or the machine's 25 rows as LIST leaves them (--screen).
enum class ListingView { WholeListing, MachineScreen };

// The image's directory after LOAD"$",8 and LIST in the chosen view, where
// the cursor is then, and the chain link that ended it early, if one did.
// When the drive fails to read the directory, the screen is what the C64
// shows after the failed load (machine_screen_after, whole_listing_after).
// `on_frame`, when set, sees the screen as LIST prints it.
struct DirectoryListing {
  Screen screen;
  ScreenCursor cursor;
  std::optional<BadChainLink> bad_link;
};
DirectoryListing list_directory(const DiskImage& image, CharacterSet set,
                                ListingView view = ListingView::WholeListing,
                                FrameHook on_frame = {});

// The whole-listing view with every cell's source and what the drive, LIST
// and the screen editor did on the way, in the order they did it.
struct TracedListing {
  DirectoryListing listing;
  ProgramTrace trace;
};
TracedListing trace_directory(const DiskImage& image, CharacterSet set);

}  // namespace namequilt::list
