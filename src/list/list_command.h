// namequilt-list: the command line and the run that shows a disk's directory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "d64/directory_chain.h"
#include "d64/disk_image.h"
#include "list/listing_play.h"
#include "list/screen.h"
#include "list/screen_editor.h"

namespace namequilt::list {

// --color=WHEN; --plain is another name for never.
enum class ColorWhen { Auto, Always, Never };

// Which screen the listing is shown on: the whole listing on a tall screen
// that never scrolls, or the machine's 25 rows as LIST leaves them (--screen).
enum class ListingView { WholeListing, MachineScreen };

// --art: the typed form (namequilt-compose --format typed), or PETSCII
// numbers (namequilt-compose --format numbers --petscii).
enum class ArtForm { Typed, Numbers };

struct ListSettings {
  std::string disk_path;
  ListingView view = ListingView::WholeListing;
  std::optional<std::string> png_path;
  std::optional<std::string> gif_path;
  bool lower_case = false;
  std::optional<ColorWhen> color;  // the last --color or --plain, if any
  bool help_requested = false;
  std::optional<ArtForm> art;  // print the names as art instead of the listing
};

// The usage text, without the final line feed.
std::string list_usage_text();

// An argument as messages show it: bytes outside printable ASCII and the
// backslash escaped as \xHH, so that no argument can send a terminal control.
std::string printable_argument(std::string_view arg);

// Scans the arguments after the program name, left to right. Stops the run
// on an unknown option, a second disk path, a --png or --gif without its file or a
// --color value other than auto, always and never, and with the usage text
// when there are no arguments or no disk path.
ListSettings scan_list_command_line(std::span<const std::string_view> args);

// Whether the listing is written with SGR sequences: as --color says; without
// it never when NO_COLOR is set and not empty, else auto. Auto styles a
// terminal whose TERM is not "dumb". The environment values may be null.
bool styled_output(std::optional<ColorWhen> color, const char* no_color, const char* term,
                   bool output_is_terminal);

// The image's directory after LOAD"$",8 and LIST in the chosen view, where
// the cursor is then, and the chain link that ended it early, if one did.
// `on_frame`, when set, sees the screen as LIST prints it.
struct DirectoryListing {
  Screen screen;
  ScreenCursor cursor;
  std::optional<BadChainLink> bad_link;
};
DirectoryListing list_directory(const DiskImage& image, CharacterSet set,
                                ListingView view = ListingView::WholeListing,
                                FrameHook on_frame = {});

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`, all of them
// for standard error: standard output holds the listing only.
int run_namequilt_list(std::span<const std::string_view> args);

}  // namespace namequilt::list
