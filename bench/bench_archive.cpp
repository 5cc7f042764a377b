// Reading a 50 MB archive of mixed entries through the media lookups (the
// data archive's disk lookup by name, and an archive held in memory), next to
// a plain zlib loop inflating the same entries from the archive file's own
// bytes held in memory into buffers of the same size: the ratio is what the
// lookups and the file reads cost. The archive's bytes are read once for the
// whole run, and every side is timed warm, in steady state: a warm-up, then
// at least a second per repetition, so that no repetition is a single cold
// pass. And the disk lookup over archives of 512 to 8,192 small entries, each
// entry read once: the time per entry stays flat when loading is linear in
// entries.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"

namespace {

// Archives in use were written long before: the lookups keep the directory
// of a file only once it has settled.
void Settle(const std::string& path)
{
    const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), old, 0);
}

struct Fixture {
    std::filesystem::path folder;
    std::string archivePath;
    std::vector<ArchiveSource> sources;
    int64_t totalBytes = 0;
    // The archive file's bytes, for the baseline.
    std::unique_ptr<uint8_t[]> image;
    int imageSize = 0;

    Fixture()
    {
        folder = std::filesystem::temp_directory_path() / ("vantrel-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        archivePath = (folder / "Data.kzf").string();
        uint32_t x = 2463534242u;
        auto next = [&] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        uint64_t archiveBytes = 0;
        for (int i = 0; archiveBytes < (50u << 20); ++i) {
            const size_t size = 4096 + next() % (1536 * 1024);
            std::vector<uint8_t> data(size);
            switch (i % 4) {
            case 0:  // text: a scene file's tokens
                for (size_t j = 0; j < size; ++j)
                    data[j] = uint8_t("mesh_node {\r\n\t\"Hull.kmf\" 0.25 1.5\r\n}\r\n"[(j + next() % 3) % 38]);
                break;
            case 1:  // floats of a mesh
                for (size_t j = 0; j + 4 <= size; j += 4) {
                    const float f = float(next() % 2000) * 0.01f;
                    std::memcpy(&data[j], &f, 4);
                }
                break;
            case 2:  // already compressed (sounds, images)
                for (uint8_t& b : data) b = uint8_t(next());
                break;
            default:  // mostly empty texture rows
                for (size_t j = 0; j < size; j += 64) data[j] = uint8_t(next());
                break;
            }
            uLongf length = compressBound(uLong(size));
            std::vector<uint8_t> stream(length);
            compress(stream.data(), &length, data.data(), uLong(size));
            archiveBytes += length + sizeof(MediaArchiveHeader);
            totalBytes += int64_t(size);
            sources.push_back({"Media\\Entry" + std::to_string(i) + ".bin", std::move(data)});
        }
        WriteArchive(archivePath.c_str(), sources);
        Settle(archivePath);
        for (ArchiveSource& s : sources) std::vector<uint8_t>().swap(s.data);  // keep the names only
        image.reset(ReadWholeFile(archivePath.c_str(), &imageSize));
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_PlainUncompress(benchmark::State& state)
{
    Fixture& f = Data();
    MediaArchive archive(f.archivePath.c_str());
    const uint8_t* image = f.image.get();
    if (!image || archive.GetEntryCount() != int(f.sources.size())) {
        state.SkipWithError("archive not readable");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < archive.GetEntryCount(); ++i) {
            const MediaArchiveHeader& h = archive.GetHeader(i);
            uLongf length = h.uncompressed;
            std::unique_ptr<uint8_t[]> out(new uint8_t[length]);
            uncompress(out.get(), &length, image + h.start, uLong(h.end - h.start));
            benchmark::DoNotOptimize(out.get());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

void BM_DataArchiveLookup(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        for (const ArchiveSource& s : f.sources) {
            const auto file = FindMediaFile(s.name.c_str(), nullptr, nullptr, f.archivePath.c_str());
            benchmark::DoNotOptimize(file->GetData());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

void BM_MediaArchiveOpenEntry(benchmark::State& state)
{
    Fixture& f = Data();
    MediaArchive archive(f.archivePath.c_str());
    for (auto _ : state) {
        for (const ArchiveSource& s : f.sources) {
            std::unique_ptr<MemoryFile> file(archive.OpenEntry(s.name.c_str()));
            benchmark::DoNotOptimize(file.get());
        }
    }
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

// Archives of n small entries (a scene's text, some hundred bytes each).
void BM_DiskLookupPerEntry(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vantrel-bench-entries-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".kzf"))
            .string();
    std::vector<ArchiveSource> entries;
    for (int i = 0; i < n; ++i) {
        const std::string text = "mesh_node { \"Part" + std::to_string(i) + ".kmf\" 0.25 1.5 }\r\n";
        entries.push_back(
            {"Media\\Scene\\Node" + std::to_string(i) + ".txt", std::vector<uint8_t>(text.begin(), text.end())});
    }
    WriteArchive(path.c_str(), entries);
    Settle(path);
    for (auto _ : state) {
        for (const ArchiveSource& e : entries) {
            int size = 0;
            std::unique_ptr<uint8_t[]> data(ArchiveReadEntry(e.name.c_str(), path.c_str(), &size));
            benchmark::DoNotOptimize(data.get());
        }
    }
    std::remove(path.c_str());
    state.counters["us_per_entry"] = benchmark::Counter(
        double(n) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Steady state: these settings hold whatever the command line asks.
void Warm(benchmark::internal::Benchmark* b) { b->MinWarmUpTime(0.5)->MinTime(1.0)->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_PlainUncompress)->Apply(Warm);
BENCHMARK(BM_DiskLookupPerEntry)->Arg(512)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataArchiveLookup)->Apply(Warm);
BENCHMARK(BM_MediaArchiveOpenEntry)->Apply(Warm);
