#include "sorvik-publish/src/theme/extract.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <memory>
#include <string>

#include "sorvik-publish/src/theme/entry_check.hpp"

namespace theme {

namespace fs = std::filesystem;

namespace {

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;

// libarchive converts entry names to the thread's character set; under the program's
// "C" locale a UTF-8 name (a zip entry "主题.css") has no form at all. The extraction
// runs with a UTF-8 character set on its thread only.
class Utf8Names {
public:
    Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~Utf8Names() {
        if (!utf8_) return;
        uselocale(previous_);
        freelocale(utf8_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};
using Writer = std::unique_ptr<archive, WriteFree>;

utils::Error archive_error(archive* a, std::string_view fallback) {
    const char* text = archive_error_string(a);
    return utils::Error(text ? std::string(text) : std::string(fallback));
}

utils::Result<Reader> open_reader(ArchiveKind kind, const fs::path& file) {
    Reader r(archive_read_new());
    if (!r) return utils::fail("cannot create the archive reader");
    switch (kind) {
        case ArchiveKind::Zip:
            // The seekable reader follows the central directory, the zip's own index.
            archive_read_support_format_zip_seekable(r.get());
            break;
        case ArchiveKind::TarGz:
            archive_read_support_filter_gzip(r.get());
            archive_read_support_format_tar(r.get());
            break;
        case ArchiveKind::Tar:
            archive_read_support_format_tar(r.get());
            break;
    }
    if (archive_read_open_filename(r.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
        return std::unexpected(archive_error(r.get(), "cannot open the archive"));
    return r;
}

// The next entry's header; nullptr at the end of the archive.
utils::Result<archive_entry*> next_entry(archive* r) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(r, &entry);
    if (rc == ARCHIVE_EOF) return nullptr;
    if (rc < ARCHIVE_WARN) return std::unexpected(archive_error(r, "cannot read the archive"));
    return entry;
}

// The entry's path as written in the archive, when it passes the entry rules.
utils::Result<std::string> checked_path(archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    std::string path = raw ? raw : "";
    mode_t type = archive_entry_filetype(entry);
    bool ok = raw && entry_path_allowed(path, S_ISDIR(type)) &&
              entry_type_allowed(type, archive_entry_hardlink(entry) != nullptr ||
                                           archive_entry_symlink(entry) != nullptr);
    if (!ok) return std::unexpected(utils::Error(path).context("Invalid file path"));
    return path;
}

utils::Result<void> check_all_entries(ArchiveKind kind, const fs::path& file) {
    Reader r = TRY(open_reader(kind, file));
    while (archive_entry* entry = TRY(next_entry(r.get()))) {
        TRY(checked_path(entry));
        if (archive_read_data_skip(r.get()) < ARCHIVE_WARN)
            return std::unexpected(archive_error(r.get(), "cannot read the archive"));
    }
    return {};
}

utils::Result<void> copy_data(archive* r, archive* w) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int rc = archive_read_data_block(r, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) return {};
        if (rc < ARCHIVE_WARN) return std::unexpected(archive_error(r, "cannot read an archive entry"));
        if (archive_write_data_block(w, block, size, offset) < ARCHIVE_WARN)
            return std::unexpected(archive_error(w, "cannot write an archive entry"));
    }
}

utils::Result<void> write_all_entries(ArchiveKind kind, const fs::path& file, const fs::path& base) {
    Reader r = TRY(open_reader(kind, file));
    Writer w(archive_write_disk_new());
    if (!w) return utils::fail("cannot create the archive writer");
    // Second layer under the entry rules: no writing through symbolic links found on
    // disk, no ".." in the final path. Ownership is never taken from the archive.
    archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    while (archive_entry* entry = TRY(next_entry(r.get()))) {
        std::string path = TRY(checked_path(entry));
        archive_entry_set_pathname(entry, (base / path).c_str());
        archive_entry_set_perm(entry, kept_mode_bits(archive_entry_perm(entry)));
        if (archive_write_header(w.get(), entry) < ARCHIVE_WARN)
            return std::unexpected(archive_error(w.get(), "cannot create an archive entry"));
        if (auto copied = copy_data(r.get(), w.get()); !copied) return copied;
        if (archive_write_finish_entry(w.get()) < ARCHIVE_WARN)
            return std::unexpected(archive_error(w.get(), "cannot finish an archive entry"));
    }
    // Closing applies the permissions of directories, kept until their contents are in.
    if (archive_write_close(w.get()) < ARCHIVE_WARN)
        return std::unexpected(archive_error(w.get(), "cannot finish the extraction"));
    return {};
}

}  // namespace

std::optional<ArchiveKind> archive_kind_of(std::string_view file_name) {
    if (ends_with_nocase(file_name, ".zip")) return ArchiveKind::Zip;
    if (ends_with_nocase(file_name, ".tar.gz") || ends_with_nocase(file_name, ".tgz")) return ArchiveKind::TarGz;
    if (ends_with_nocase(file_name, ".tar")) return ArchiveKind::Tar;
    return std::nullopt;
}

utils::Result<void> extract_archive(const fs::path& archive, const fs::path& into) {
    std::string name = archive.filename().string();
    auto kind = archive_kind_of(name);
    if (!kind) return utils::fail("unsupported archive type: " + name);
    Utf8Names utf8_names;
    if (auto checked = check_all_entries(*kind, archive); !checked) return checked;
    // Paths below the resolved directory, so the symbolic-link check only meets links
    // inside it, never those on the way to it.
    std::error_code ec;
    fs::path base = fs::canonical(into, ec);
    if (ec) return utils::fail_code(ec);
    return write_all_entries(*kind, archive, base);
}

}  // namespace theme
