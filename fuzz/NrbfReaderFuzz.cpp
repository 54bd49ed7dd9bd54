// Feeds arbitrary bytes to the save-file reader and to every shape the game loads. Besides the
// sanitizers' checks: a stream the reader accepts must survive being written and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "nrbf/Reader.h"
#include "nrbf/TestRecords.h"
#include "nrbf/Writer.h"

namespace {

struct TreeNode {
  std::vector<TreeNode> children;
  std::string label;
  static constexpr std::string_view kStoredName = "Test.TreeNode";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"children", &TreeNode::children},
                      nrbf::Field{"label", &TreeNode::label}};
  }
};

// A value the stream made must write and read back to the same bytes.
template <class T>
void CheckRoundTrip(const nrbf::BinaryFormatter& formatter, const nrbf::Document& doc,
                    std::size_t size) {
  std::string error;
  std::optional<T> value = formatter.FromDocument<T>(doc, size, &error);
  if (!value) return;
  std::optional<std::string> bytes = formatter.Serialize(*value, &error);
  if (!bytes) __builtin_trap();
  std::optional<T> again = formatter.Deserialize<T>(*bytes, &error);
  if (!again || formatter.Serialize(*again) != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const nrbf::BinaryFormatter formatter = TestFormatter();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<nrbf::Document> doc = nrbf::Reader::Read(bytes, &error);
  if (!doc) {
    if (error.empty()) __builtin_trap();  // every refusal says why
    return 0;
  }
  CheckRoundTrip<PartProgressList>(formatter, *doc, size);
  CheckRoundTrip<PlayerRecord>(formatter, *doc, size);
  CheckRoundTrip<std::string>(formatter, *doc, size);
  CheckRoundTrip<TreeNode>(formatter, *doc, size);

  std::string again = nrbf::Writer::Write(*doc);
  if (!nrbf::Reader::Read(again, &error)) __builtin_trap();
  return 0;
}
