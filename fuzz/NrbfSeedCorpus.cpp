// Writes valid streams of every shape into the folder named by the first argument: the golden
// streams of the tests and what our writer makes of a few values.
#include <cstdio>
#include <fstream>
#include <string>

#include "nrbf/NrbfStreams.h"
#include "nrbf/TestRecords.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  int n = 0;
  auto put = [&](const std::string& bytes) {
    std::ofstream(dir + "/seed-" + std::to_string(n++), std::ios::binary) << bytes;
  };
  nrbf::BinaryFormatter f = TestFormatter();
  put(nrbf_streams::PartList());
  put(nrbf_streams::Player());
  put(nrbf_streams::Text("Localization"));
  put(*f.Serialize(PartProgressList{}));
  put(*f.Serialize(PartProgressList(5, PartProgressRecord{2, true})));
  put(*f.Serialize(PartProgressList(300)));
  PlayerRecord player;
  player.playerName = "Ana";
  player.playerPosition = {1, 2, 3};
  put(*f.Serialize(player));
  put(*f.Serialize(std::string("key\ttext\nclé\tتجربة\n")));
  put(NrbfBytes().Header(0).Null().End().str());
  std::printf("%d seeds in %s\n", n, dir.c_str());
  return 0;
}
