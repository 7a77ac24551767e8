/*
 * Packs a list of entries into an archive file, so one description of a tree can be tried in
 * several formats. For tar, libarchive takes the entries one by one and produces the headers. For
 * zip, each entry is compressed and appended to a local part and a central directory that grow
 * side by side in memory, and both are written at the end with the closing record. Paths and modes
 * pass through unchecked, which is what lets a test pack an entry that an extractor has to refuse.
 */
#pragma once
// Theme archives built by the tests: tar (plain or gzip) through libarchive's writer, and
// zip written by hand so that each entry can take its own compression method
// (stored, deflate, bzip2, Zstandard) and any path, mode or kind, harmful ones included.
#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <sys/stat.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_archive {

struct Entry {
    std::string path;
    std::string data;                 // file contents, or the link target of a link
    mode_t mode = S_IFREG | 0644;     // kind and permission bits
    std::string hardlink;             // tar only: a hard link to this path when set

    static Entry file(std::string path, std::string data, mode_t perm = 0644) {
        // The kind bits are joined with perm as given, so special bits survive: 04755 becomes a
        // regular file with the set-user-ID bit.
        return {std::move(path), std::move(data), mode_t(S_IFREG | perm), {}};
    }
    static Entry dir(std::string path, mode_t perm = 0755) { return {std::move(path), {}, mode_t(S_IFDIR | perm), {}}; }
    static Entry symlink(std::string path, std::string target) {
        return {std::move(path), std::move(target), mode_t(S_IFLNK | 0777), {}};
    }
    static Entry hardlink_to(std::string path, std::string target) {
        // The mode stays that of a regular file, so the link shows in the hardlink field alone.
        // write_zip does not read that field and would pack an empty file.
        return {std::move(path), {}, mode_t(S_IFREG | 0644), std::move(target)};
    }
};

inline void write_tar(const std::filesystem::path& out, const std::vector<Entry>& entries, bool gzip) {
    archive* a = archive_write_new();
    // Restricted pax writes plain ustar headers and adds extended ones for entries that ustar
    // cannot hold.
    archive_write_set_format_pax_restricted(a);
    if (gzip) archive_write_add_filter_gzip(a);
    if (archive_write_open_filename(a, out.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    for (const auto& e : entries) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, e.path.c_str());
        archive_entry_set_mode(ae, e.mode);
        // Tested before the mode, because a hard link carries a regular file's mode and would
        // otherwise be given a body.
        if (!e.hardlink.empty()) {
            archive_entry_set_hardlink(ae, e.hardlink.c_str());
            archive_entry_set_size(ae, 0);
        } else if (S_ISLNK(e.mode)) {
            archive_entry_set_symlink(ae, e.data.c_str());
            archive_entry_set_size(ae, 0);
        } else {
            // The size is part of the tar header, so it must be set before the header is written.
            // Kinds without contents, such as directories and FIFOs, declare 0.
            archive_entry_set_size(ae, S_ISREG(e.mode) ? la_int64_t(e.data.size()) : 0);
        }
        archive_write_header(a, ae);
        // Must match the sizes declared above: entries that announced 0 bytes get no data call.
        if (S_ISREG(e.mode) && e.hardlink.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(ae);
    }
    // Closing writes the end-of-archive blocks and whatever the gzip filter still holds.
    archive_write_close(a);
    archive_write_free(a);
}

// The values are the zip format's own method numbers; write_zip casts them straight into its
// headers.
enum class Method : uint16_t { Stored = 0, Deflate = 8, Bzip2 = 12, Zstd = 93 };

// Each method compresses in a single call into a buffer sized for the worst case, then cuts the
// buffer to the length really used.
inline std::string compress(Method m, const std::string& data) {
    switch (m) {
        case Method::Stored:
            return data;
        case Method::Deflate: {
            z_stream z{};
            // Negative window bits give raw deflate data without the zlib header and checksum,
            // which is the form zip entries hold.
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // The bound depends on the stream's settings, so it is asked for after deflateInit2.
            std::string out(deflateBound(&z, data.size()), '\0');
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            z.avail_in = uInt(data.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, Z_FINISH);
            out.resize(z.total_out);
            deflateEnd(&z);
            return out;
        }
        case Method::Bzip2: {
            // The documented worst case of bzip2 is one percent more than the input plus 600
            // bytes: 40006 bytes of input get a buffer of 41006.
            std::string out(data.size() + data.size() / 100 + 600, '\0');
            unsigned len = unsigned(out.size());
            // len goes in as the buffer's capacity and comes back as the compressed size.
            BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(data.data()), unsigned(data.size()), 9, 0, 0);
            out.resize(len);
            return out;
        }
        case Method::Zstd: {
            std::string out(ZSTD_compressBound(data.size()), '\0');
            out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
            return out;
        }
    }
    return data;
}

inline void write_zip(const std::filesystem::path& out, const std::vector<Entry>& entries,
                      Method method = Method::Deflate) {
    std::string file, central;
    // Low byte first, as zip demands: the signature 0x04034b50 is stored as 50 4b 03 04.
    auto u16 = [](std::string& s, uint16_t v) { s.push_back(char(v & 0xff)), s.push_back(char(v >> 8)); };
    auto u32 = [&](std::string& s, uint32_t v) { u16(s, uint16_t(v & 0xffff)), u16(s, uint16_t(v >> 16)); };
    for (const auto& e : entries) {
        // Directories and links are stored uncompressed whatever the method, so a symlink's target
        // stays readable as plain text.
        Method m = S_ISREG(e.mode) ? method : Method::Stored;
        std::string packed = compress(m, e.data);
        // The checksum covers the original bytes, not the packed ones.
        uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        // Taken before the local header is appended, since the central record must point at its
        // start. A stored "a.txt" holding one byte takes 30 + 5 + 1 bytes, so the next entry
        // starts at 36.
        uint32_t offset = uint32_t(file.size());
        // The run of fields that local and central headers share in the same order. It ends with
        // the name length and an extra field length of 0.
        auto common = [&](std::string& s) {
            u16(s, 20);                     // version needed
            u16(s, 1 << 11);                // names are UTF-8
            u16(s, uint16_t(m));
            u16(s, 0), u16(s, 0x21);        // time, date (1980-01-01)
            u32(s, crc), u32(s, uint32_t(packed.size())), u32(s, uint32_t(e.data.size()));
            u16(s, uint16_t(e.path.size())), u16(s, 0);
        };
        u32(file, 0x04034b50);
        common(file);
        file += e.path + packed;
        u32(central, 0x02014b50);
        u16(central, (3 << 8) | 20);        // made on Unix: the high external bits are the mode
        common(central);
        // Comment length, disk number and internal attributes, all zero.
        u16(central, 0), u16(central, 0), u16(central, 0);
        // The mode sits in the upper half of the external attributes: a 0644 regular file is
        // 0x81a4 and becomes 0x81a40000.
        u32(central, uint32_t(e.mode) << 16), u32(central, offset);
        central += e.path;
    }
    std::string end;
    u32(end, 0x06054b50);
    // Two disk numbers, then the entry count for this disk and in total, equal because there is
    // one disk.
    u16(end, 0), u16(end, 0), u16(end, uint16_t(entries.size())), u16(end, uint16_t(entries.size()));
    // The central directory directly follows the local part, so its offset is the length of that
    // part.
    u32(end, uint32_t(central.size())), u32(end, uint32_t(file.size())), u16(end, 0);
    std::ofstream(out, std::ios::binary) << file << central << end;
}

}  // namespace test_archive
