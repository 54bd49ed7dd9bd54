#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "nrbf/BinaryFormatter.h"
#include "nrbf/Reader.h"
#include "nrbf/TestRecords.h"
#include "nrbf/Writer.h"

namespace nrbfchecks {

// A shape no save file has, so that streams of nested lists are decoded too.
struct TreeNode {
  std::vector<TreeNode> children;
  std::string label;
  static constexpr std::string_view kStoredName = "Test.TreeNode";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"children", &TreeNode::children},
                      nrbf::Field{"label", &TreeNode::label}};
  }
};

// A value the stream made must be written and read back to the same bytes.
template <class T>
std::string RoundTrip(const nrbf::BinaryFormatter& formatter, const nrbf::Document& doc,
                      std::size_t size, const char* shape) {
  std::string error;
  std::optional<T> value = formatter.FromDocument<T>(doc, size, &error);
  if (!value) return "";
  std::optional<std::string> bytes = formatter.Serialize(*value, &error);
  if (!bytes) return std::string("a decoded ") + shape + " does not encode: " + error;
  std::optional<T> again = formatter.Deserialize<T>(*bytes, &error);
  if (!again) return std::string("a written ") + shape + " does not read back: " + error;
  if (formatter.Serialize(*again) != bytes) {
    return std::string("a written ") + shape + " reads back as another value";
  }
  return "";
}

// What the save-file reader must do with any bytes, besides not crashing: say why it refuses a
// stream, and let everything it accepts be written again and read back, as a document and as
// each shape the game loads. Returns the first broken promise, or "".
inline std::string CheckNrbfStream(const std::string& bytes) {
  static const nrbf::BinaryFormatter formatter = TestFormatter();
  std::string error;
  std::optional<nrbf::Document> doc = nrbf::Reader::Read(bytes, &error);
  if (!doc) return error.empty() ? "refused without a reason" : "";
  for (const std::string& broken :
       {RoundTrip<PartProgressList>(formatter, *doc, bytes.size(), "part list"),
        RoundTrip<PlayerRecord>(formatter, *doc, bytes.size(), "player record"),
        RoundTrip<std::string>(formatter, *doc, bytes.size(), "text"),
        RoundTrip<TreeNode>(formatter, *doc, bytes.size(), "tree")}) {
    if (!broken.empty()) return broken;
  }
  std::string again = nrbf::Writer::Write(*doc);
  if (!nrbf::Reader::Read(again, &error)) return "a written document does not read back: " + error;
  return "";
}

}  // namespace nrbfchecks
