#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// One sine component of an instrument: frequency as a multiple of the note's, amplitude, and
// how fast it dies away (amplitude falls by e every 1/decay seconds).
struct SynthPartial {
  float ratio = 1;
  float amplitude = 1;
  float decay = 0;
};

// An additive instrument: partials under a linear attack, held for the note's length, then a
// linear release.
struct SynthInstrument {
  std::vector<SynthPartial> partials;
  float attack = 0.004f;
  float release = 0.15f;
};

struct SynthNote {
  double start = 0;   // seconds
  double length = 0;  // seconds until the release begins
  float hz = 440;
  float velocity = 1;  // amplitude
  int instrument = 0;
  float pan = 0;  // -1 left .. 1 right (stereo renders)
};

// Renders a score of notes on additive instruments, any stretch on demand and the same every
// time: each partial's phase and decay are worked out from the note's start, so there is no
// state to carry from one call to the next. Long music thus costs no memory and only the notes
// sounding in a buffer cost time.
class Sequencer : public AudioGenerator {
 public:
  Sequencer(std::vector<SynthInstrument> instruments, std::vector<SynthNote> notes, int sampleRate,
            int channels);

  void Render(std::int64_t first, int count, float* out) const override;
  // Seconds until the last note's release has ended.
  double length() const { return length_; }
  const std::vector<SynthNote>& notes() const { return notes_; }

 private:
  std::vector<SynthInstrument> instruments_;
  std::vector<SynthNote> notes_;  // by start
  int rate_, channels_;
  double length_ = 0, longest_ = 0;
};

}  // namespace engine
