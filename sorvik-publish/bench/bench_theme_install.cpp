// Installing a 20 MB theme archive from a loopback release server: the release request,
// the download streamed to disk, the entry checks, the extraction and the clean-up.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/src/log.hpp"
#include "base/tests/support/loopback_http_server.hpp"
#include "sorvik-publish/src/theme/install.hpp"
#include "sorvik-publish/tests/read_file.hpp"
#include "sorvik-publish/tests/theme_archives.hpp"

namespace {

namespace fs = std::filesystem;
using test_archive::Entry;

// 20 MB of theme: 80 images of 240 KB (random bytes, as incompressible as real images)
// and 400 small templates and styles of about 2 KB.
std::vector<Entry> theme_entries() {
    // A fixed seed gives the same image bytes, and so comparable archives, on every run.
    std::mt19937_64 rng(7);
    std::vector<Entry> entries{Entry::dir("bench/")};
    for (int i = 0; i < 80; ++i) {
        std::string image(240 * 1024, '\0');
        // 245760 bytes divide evenly by 8, so the loop fills the image to its last byte.
        for (size_t j = 0; j + 8 <= image.size(); j += 8) {
            uint64_t v = rng();
            std::memcpy(image.data() + j, &v, 8);
        }
        entries.push_back(Entry::file("bench/assets/img/photo" + std::to_string(i) + ".jpg", std::move(image)));
    }
    // One repeated letter per file packs to almost nothing, so the images make up nearly all of
    // the archive.
    for (int i = 0; i < 400; ++i)
        entries.push_back(Entry::file("bench/templates/page" + std::to_string(i) + ".html",
                                      std::string(2000, char('a' + i % 26)) + "{{ title }}\n"));
    return entries;
}

void BM_InstallTwentyMegabyteTheme(benchmark::State& state, const char* file_name) {
    utils::log::init("warn");
    // mkdtemp writes the final name into its argument, which therefore has to be a writable array.
    char tmpl[] = "/tmp/sorvik_bench_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path packed = dir / file_name;
    // The ending of file_name picks the archive format, and the same name later ends the download
    // URL.
    if (std::string_view(file_name).ends_with(".zip"))
        test_archive::write_zip(packed, theme_entries(), test_archive::Method::Deflate);
    else
        test_archive::write_tar(packed, theme_entries(), true);
    const std::string archive = test_files::slurp(packed);

    std::string release;
    // release is captured by reference because its text needs the server's URL, known only once
    // the server exists. It is filled in below, before the first install sends a request.
    loopback::Server server([&](const loopback::SeenRequest& req) {
        if (req.target.starts_with("/repos/")) return loopback::Reply{.body = release};
        return loopback::Reply{.body = archive};
    });
    release = R"({"assets":[{"browser_download_url":")" + server.url("/dl/") + file_name + R"("}]})";
    setenv("SORVIK_THEME_API", server.base().c_str(), 1);

    fs::path work = dir / "work";
    for (auto _ : state) {
        auto r = theme::install(work, "bench");
        if (!r) state.SkipWithError(r.error().to_string().c_str());
        // Removing the installed theme is not timed, but it has to happen so that each round
        // installs into a fresh directory.
        state.PauseTiming();
        fs::remove_all(work);
        state.ResumeTiming();
    }
    // Throughput counts the packed archive, not the 20 MB it unpacks to.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.size()));
    state.counters["archive_MB"] = double(archive.size()) / 1e6;
    fs::remove_all(dir);
}

BENCHMARK_CAPTURE(BM_InstallTwentyMegabyteTheme, tar_gz, "theme.tar.gz")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InstallTwentyMegabyteTheme, zip_deflate, "theme.zip")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
