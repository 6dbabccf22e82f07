/*
 * Checks how content and name together decide which editor format a file has, if any. A table of
 * content, name and expected format is run through editor_form_of: recognised content wins over
 * the name, and otherwise the extension decides.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor_test_support.h"
#include "listing/art_forms.h"

namespace namequilt {
namespace {

using testing::bytes_of;

struct Case {
  std::string content;
  std::string name;
  std::optional<ArtFormat> format;  // none: not an editor file
};

// The near misses break one part of a form: frame[] has no digits, myframe0000 has letters in
// front, and =1 lacks the brace. Extensions count in either case, as ART.C and title.SCR show.
const Case kCases[] = {
    // By content, whatever the name.
    {"{\"version\":2,\"framebufs\":[]}", "art.txt", ArtFormat::Petmate},
    {"\xEF\xBB\xBF \n{\n  \"framebufs\": []}", "art", ArtFormat::Petmate},
    {"unsigned char frame0000[]={0,0};", "art.txt", ArtFormat::CArray},
    {"// x\nchar frame12 [ 2002 ] =\n{", "art.bin", ArtFormat::CArray},
    // Not quite those forms: the name decides.
    {"{\"version\":2}", "art.txt", std::nullopt},
    {"[\"framebufs\"]", "art.txt", std::nullopt},
    {"myframe0000[]={", "art.txt", std::nullopt},
    {"frame[]={", "art.txt", std::nullopt},
    {"frame0000[]=1", "art.txt", std::nullopt},
    {"frame0000 = {", "art.txt", std::nullopt},
    {"1 2 3 4", "art.petmate", ArtFormat::Petmate},
    {"1 2 3 4", "ART.C", ArtFormat::CArray},
    {"1 2 3 4", "title.bin", ArtFormat::Screen},
    {"1 2 3 4", "title.SCR", ArtFormat::Screen},
    {"1 2 3 4", "title.prg", ArtFormat::Screen},
    {"1 2 3 4", "title.txt", std::nullopt},
    {"1 2 3 4", "title.seq", ArtFormat::Seq},
    {"1 2 3 4", "title.PNG", ArtFormat::Png},
    {"\x89PNG\r\n\x1a\n", "title.txt", ArtFormat::Png},
    {"", "", std::nullopt},
    {"INTRO\n{$41}", "rows.txt", std::nullopt},
};

TEST(DetectEditorFormat, KnowsPetmateAndCArraysByContentAndDumpsByName) {
  for (const Case& c : kCases) {
    // Shows content and name on a failure, since the loop runs all cases as one test.
    SCOPED_TRACE(c.content + " / " + c.name);
    EXPECT_EQ(editor_form_of(bytes_of(c.content), c.name), c.format);
  }
}

}  // namespace
}  // namespace namequilt
