// Copying 1,000 small files (10 directories of 100, 100-4,000 bytes) from a
// host drive into a fresh 32 MB FAT16 image: through DK's DOS services (one
// file at a time, and a directory's files together), and
// with `mcopy -s` (mtools) in the same run.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/host_drive.h"

namespace {

struct Tree {
  std::string base;
  Tree() {
    std::string pattern = "/tmp/dk-image-bench-XXXXXX";
    base = ::mkdtemp(pattern.data()) != nullptr ? pattern : "/tmp";
    for (int d = 0; d < 10; ++d) {
      std::filesystem::create_directories(base + "/src/dir" + std::to_string(d));
      for (int f = 0; f < 100; ++f) {
        std::ofstream out(base + "/src/dir" + std::to_string(d) + "/f" + std::to_string(f) + ".txt");
        out << std::string(static_cast<std::size_t>(100 + (d * 100 + f) * 37 % 3900), static_cast<char>('a' + f % 26));
      }
    }
  }
  ~Tree() { std::filesystem::remove_all(base); }
  [[nodiscard]] std::string image() const { return base + "/fat16.img"; }
  void freshImage() const {
    std::filesystem::remove(image());
    if (std::system(("mkfs.fat -C -F 16 '" + image() + "' 32768 >/dev/null").c_str()) != 0) std::abort();
  }
};

const Tree& tree() {
  static Tree t;
  return t;
}

void copyFile(dk::OsServices& dos, const std::string& from, const std::string& to, std::vector<std::uint8_t>& buffer) {
  auto in = dos.open(from, dk::OpenAccess::read_only);
  auto out = dos.create(to, 0);
  if (!in.ok() || !out.ok()) std::abort();
  for (;;) {
    auto got = dos.read(in.value, buffer);
    if (!got.ok() || got.value == 0) break;
    dos.write(out.value, std::span<const std::uint8_t>(buffer.data(), got.value));
  }
  auto stamp = dos.getFileTime(in.value);
  dos.setFileTime(out.value, stamp.value);
  dos.close(in.value);
  dos.close(out.value);
}

// Each iteration: a fresh image as A: beside the host tree as D:, then
// (timed) the ten directories made and `perFile(os, directory, file)` for
// each of their hundred files (or `perFile(os, directory)` once for each). The machine of the run before is ended
// outside the time taken unless `teardown` (closing the watches of the host
// directories read waits for the kernel, about 10 ms, which DK does once,
// when it ends).
template <class PerFile>
void intoFreshImages(benchmark::State& state, PerFile perFile, bool teardown = false) {
  const Tree& t = tree();
  std::optional<dk::HostOs> machine;
  for (auto _ : state) {
    state.PauseTiming();
    if (teardown) state.ResumeTiming();
    machine.reset();
    if (teardown) state.PauseTiming();
    t.freshImage();
    dk::HostSettings settings = dk::bench::settingsFor(t.base + "/src");
    dk::DriveMapping image;
    image.image_path = t.image();
    settings.drives.set(0, image);
    dk::HostOs& os = machine.emplace(std::move(settings));
    state.ResumeTiming();
    for (int d = 0; d < 10; ++d) {
      if (os.makeDirectory("A:\\DIR" + std::to_string(d)) != 0) std::abort();
      if constexpr (std::is_invocable_v<PerFile, dk::HostOs&, int>) {
        perFile(os, d);
      } else {
        for (int f = 0; f < 100; ++f) perFile(os, d, f);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

std::string fileName(int d, int f) { return "DIR" + std::to_string(d) + "\\F" + std::to_string(f) + ".TXT"; }

void BM_DkCopiesIntoImage(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(32768);
  intoFreshImages(state, [&](dk::HostOs& os, int d, int f) {
    copyFile(os, "D:\\" + fileName(d, f), "A:\\" + fileName(d, f), buffer);
  });
}
BENCHMARK(BM_DkCopiesIntoImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DkCopiesIntoImageWithTeardown(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(32768);
  intoFreshImages(
      state, [&](dk::HostOs& os, int d, int f) { copyFile(os, "D:\\" + fileName(d, f), "A:\\" + fileName(d, f), buffer); },
      true);
}
BENCHMARK(BM_DkCopiesIntoImageWithTeardown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The way a copy into a directory it has just made goes: the directory's
// files handed to the machine together (a batch holds up to 128).
void BM_DkCopiesIntoImageTogether(benchmark::State& state) {
  std::vector<dk::OsServices::NewFileCopy> files;
  std::vector<dk::OsServices::NewFileCopied> done;
  intoFreshImages(state, [&](dk::HostOs& os, int d) {
    files.clear();
    for (int f = 0; f < 100; ++f) files.push_back({"D:\\" + fileName(d, f), "A:\\" + fileName(d, f)});
    done.assign(files.size(), {});
    os.copyNewFiles(files, false, done);
    for (const auto& one : done)
      if (!one.copied) std::abort();
  });
}
BENCHMARK(BM_DkCopiesIntoImageTogether)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The image's part alone: the same 1,000 files written from memory (create,
// write, set the time, close), no host file read.
void BM_DkWritesIntoImage(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> contents;
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f)
      contents.emplace_back(static_cast<std::size_t>(100 + (d * 100 + f) * 37 % 3900),
                            static_cast<std::uint8_t>('a' + f % 26));
  intoFreshImages(state, [&](dk::HostOs& os, int d, int f) {
    auto out = os.create("A:\\" + fileName(d, f), 0);
    if (!out.ok()) std::abort();
    os.write(out.value, contents[static_cast<std::size_t>(d * 100 + f)]);
    os.setFileTime(out.value, {0x6000, 0x5A21});
    os.close(out.value);
  });
}
BENCHMARK(BM_DkWritesIntoImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_McopyCopiesIntoImage(benchmark::State& state) {
  const Tree& t = tree();
  const std::string command = "MTOOLS_SKIP_CHECK=1 mcopy -s -m -i '" + t.image() + "' '" + t.base + "/src/'* :: >/dev/null";
  for (auto _ : state) {
    state.PauseTiming();
    t.freshImage();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_McopyCopiesIntoImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
