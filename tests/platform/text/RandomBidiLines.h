#pragma once

#include <random>
#include <string>

namespace bidilines {

// Short lines drawn from characters of every bidi type a workshop text may hold: letters of both
// directions, European, Arabic and extended Arabic digits, separators and terminators, marks,
// spaces and other neutrals; now and then a bracket, a tab, an embedding, an isolate, a boundary
// neutral or a paragraph separator, which send the line down FriBidi's general routine.
class RandomBidiLines {
 public:
  explicit RandomBidiLines(unsigned seed) : random_(seed) {}

  std::u32string Next() {
    static constexpr char32_t kCommon[] = {
        U'a',      U'T',      U'k',      U'\u05D0', U'\u0628', U'\u0645', U'\u0644', U'\u0627',
        U'\u062F', U'\u0647', U'1',      U'4',      U'\u06F1', U'\u0661', U'\u0662', U'\u066B',
        U'+',      U'-',      U'$',      U'%',      U'#',      U'\u00B0', U',',      U'.',
        U':',      U'/',      U'\u064E', U'\u0651', U'\u0300', U' ',      U' ',      U' ',
        U'!',      U'"',      U'&',      U'\u00AB', U'\u200F', U'\u200E', U'\u061C', U'\u00A0'};
    static constexpr char32_t kRare[] = {U'(',      U')',      U'[',      U'\t',
                                         U'\u202B', U'\u202A', U'\u202C', U'\u2067',
                                         U'\u2069', U'\u200B', U'\u2029', U'\uFEFF'};
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> common(0, std::size(kCommon) - 1);
    std::uniform_int_distribution<int> rare(0, std::size(kRare) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::u32string line;
    for (int i = length(random_); i > 0; --i)
      line += percent(random_) < 2 ? kRare[rare(random_)] : kCommon[common(random_)];
    return line;
  }

 private:
  std::mt19937 random_;
};

}  // namespace bidilines
