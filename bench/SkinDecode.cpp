// Skin-package decoding: MB/s of the package decoder on packages of a few
// MB, made from the project's skin unpacked, repeated (once also with
// grain in the images) and packed again by the tests' own encoder. The
// decoder is built at -O2 here; the floor column is the goal, 50 MB/s.
//
// bench_skindecode [--tiny] [--runs N]
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Classes.h"
#include "Lzh.h"
#include "LzhTestEncoder.h"
#include "Startup.h"
#include "TestEnvironment.h"

namespace {

constexpr double kGoal = 50;  // MB/s

// Expands a package (the unpacked length, then the code stream).
std::string Unpack(const std::string& package) {
  const TOwn<TMemoryStream> source = Make<TMemoryStream>();
  source->SetBytes(package.data(), package.size());
  std::int32_t size = 0;
  source->ReadBuffer(&size, 4);
  const TOwn<TMemoryStream> target = Make<TMemoryStream>();
  TLZH(*source, *target).Expand(size);
  return std::string(static_cast<const char*>(target->Memory()), static_cast<std::size_t>(size));
}

// The skin's images again and again up to Size bytes; with grain in
// every other byte, as photographs have, the code is mostly literals.
std::string Image(const std::string& skin, std::size_t size, bool grain) {
  std::string image;
  unsigned seed = 1;
  while (image.size() < size) {
    std::string copy = skin;
    for (std::size_t i = 0; grain && i < copy.size(); i += 2) {
      seed = seed * 1103515245u + 12345u;
      copy[i] = static_cast<char>(copy[i] ^ ((seed >> 16) & 0x1F));
    }
    image += copy;
  }
  return image;
}

// The median rate of unpacking the image's package, in MB/s.
double Rate(const std::string& image, int runs, std::string& label) {
  const std::string package = lzhtest::Pack(image);
  std::vector<double> rates;
  for (int run = 0; run < runs; ++run) {
    const double start = Seconds();
    const std::string unpacked = Unpack(package);
    rates.push_back(static_cast<double>(unpacked.size()) / 1048576.0 / (Seconds() - start));
    if (unpacked.compare(0, image.size(), image) != 0) throw std::runtime_error("the package unpacks wrongly");
  }
  char text[64];
  std::snprintf(text, sizeof text, "package of %.1f MB", static_cast<double>(package.size()) / 1048576.0);
  label = text;
  return Median(rates);
}

}  // namespace

int main() {
  const BenchOptions options = ParseBenchOptions();
  StartClassLibrary();
  try {
    const std::string skin = Unpack(ReadFileBytes(BenchProgramFolder() + L"velquin.skn"));
    std::string label;
    double rate = Rate(Image(skin, options.tiny ? 64u << 10 : 32u << 20, false), options.runs, label);
    ReportFigure("skin package decoding, skin images, " + label + " (floor: the goal)", rate, kGoal, "MB/s");
    rate = Rate(Image(skin, options.tiny ? 64u << 10 : 5u << 20, true), options.runs, label);
    ReportFigure("skin package decoding, grainy images, " + label + " (floor: the goal)", rate, kGoal, "MB/s");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_skindecode: %s\n", e.what());
    return 1;
  }
  StopClassLibrary();
  return 0;
}
