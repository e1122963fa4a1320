// The text an editor gets of news.txt and what comes back: an unchanged text gives
// every byte again, stray control bytes and lone CRs included.
#include "app/news_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace heraldn {
namespace {

TEST(NewsEditTest, AnUnchangedTextGivesTheFileBack) {
  std::string news = "Posted \x01\x1b[1m\r\n12/31/2078\r\nH\x82llo \xc9\xcd\xbb\r\n";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '\n') news += static_cast<char>(byte);
  }
  news += "\r\nlone CR\rstays, and before a line end too\r\r\n***\r\n\x1a";
  const std::string text = NewsForEditor(news);
  EXPECT_NE(std::string::npos, text.find("\nlone CR\rstays, and before a line end too\r\n***\n"));
  EXPECT_NE(std::string::npos, text.find("H\xc3\xa9llo \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n"));
  EditedNews back = NewsFromEditor(text, text);
  EXPECT_EQ("", back.refused);
  EXPECT_EQ(news, back.bytes);
}

TEST(NewsEditTest, EditedLinesGetCrLfAndTheCodePage) {
  // A line feed alone, in news.txt an ordinary byte, is a line end in an editor.
  EXPECT_EQ("a\r\nb\r\n\r\nc", NewsFromEditor("a\nb\n\nc", "a\x0ab").bytes);
  // An editor that saved CR LF: a line end as well, where the given text had none.
  EXPECT_EQ("a\r\nb\r\n\r\n", NewsFromEditor("a\r\nb\r\n\n", "a\nb\n").bytes);
  EXPECT_EQ("a\r\r\nb\r\n", NewsFromEditor("a\r\nb\n", "a\r\n").bytes);
  EXPECT_EQ("caf\x82\r\n", NewsFromEditor("caf\xc3\xa9\n", "").bytes);
  EditedNews refused = NewsFromEditor("one\ntwo\nprice 5\xe2\x82\xac\n", "");
  EXPECT_EQ("\"\xe2\x82\xac\" (U+20AC)", refused.refused);
  EXPECT_EQ(3, refused.line);
}

}  // namespace
}  // namespace heraldn
