/*
 * Packs fixed-size units into blocks of repeats and literal stretches, and unpacks them. Encode
 * leaves short runs pending until a long run or the end of the data flushes them as one literal
 * block; Decode reads blocks until it has the units asked for. The stream records neither unit
 * size nor unit count, so Decode must be given the ones used to encode.
 */
#include "platform/painting/RunLength.h"

#include <algorithm>
#include <cstring>

namespace platform::painting {

namespace {

// Runs shorter than this are cheaper as part of a literal stretch.
constexpr std::size_t kShortestRun = 3;

void PutVarint(std::uint64_t value, std::string& out) {
  // Low seven bits go first, the high bit saying that more follow: 300 becomes 0xAC 0x02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

bool GetVarint(std::string_view& in, std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (in.empty()) return false;
    const auto byte = static_cast<std::uint8_t>(in.front());
    in.remove_prefix(1);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  // Ten bytes, at shifts 0 to 63, all announced another.
  return false;
}

}  // namespace

void RunLength::Encode(std::span<const std::uint8_t> data, std::size_t unit, std::string& out) {
  if (unit == 0) return;
  const std::size_t units = data.size() / unit;
  auto same = [&](std::size_t a, std::size_t b) {
    return std::memcmp(data.data() + a * unit, data.data() + b * unit, unit) == 0;
  };
  auto append = [&](std::size_t from, std::size_t count) {
    out.append(reinterpret_cast<const char*>(data.data() + from * unit), count * unit);
  };
  std::size_t i = 0, literalFrom = 0;
  auto flushLiteral = [&](std::size_t to) {
    if (to == literalFrom) return;
    // Stored less one, since a block is never empty: five literal units give header 8, a run of
    // five gives 9.
    PutVarint((to - literalFrom - 1) << 1, out);
    append(literalFrom, to - literalFrom);
  };
  while (i < units) {
    std::size_t run = 1;
    while (i + run < units && same(i, i + run)) ++run;
    if (run >= kShortestRun) {
      flushLiteral(i);
      PutVarint(((run - 1) << 1) | 1, out);
      append(i, 1);
      i += run;
      literalFrom = i;
    } else {
      // literalFrom stays put, so the short run joins the pending stretch.
      i += run;
    }
  }
  flushLiteral(units);
}

std::optional<std::string> RunLength::Decode(std::string_view& in, std::size_t unit,
                                             std::size_t units, std::string* why) {
  std::string out;
  if (unit == 0) return out;
  out.reserve(units * unit);
  std::size_t done = 0;
  while (done < units) {
    std::uint64_t header = 0;
    if (!GetVarint(in, header)) {
      if (why) *why = "the texels end early";
      return std::nullopt;
    }
    const std::uint64_t count = (header >> 1) + 1;
    // Compared with the units left, not added to done, so a huge count cannot wrap the sum.
    if (count > units - done) {
      if (why) *why = "a run goes past the mask's last texel";
      return std::nullopt;
    }
    const std::size_t bytes = (header & 1) ? unit : static_cast<std::size_t>(count) * unit;
    if (in.size() < bytes) {
      if (why) *why = "the texels end early";
      return std::nullopt;
    }
    if (header & 1) {
      for (std::uint64_t k = 0; k < count; ++k) out.append(in.data(), unit);
    } else {
      out.append(in.data(), bytes);
    }
    // On a later failure the blocks already read stay consumed from the caller's view.
    in.remove_prefix(bytes);
    done += static_cast<std::size_t>(count);
  }
  return out;
}

}  // namespace platform::painting
