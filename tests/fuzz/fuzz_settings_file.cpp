// The settings file from any bytes at all: how they are laid over a record, what the reader
// makes of them as a file, and that whatever it yields the writer writes back byte for byte
// (and reads back as the same record), leaving exactly 36 bytes and no temporary file.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "settings/settings_file.h"

namespace {

using vt::SaverSettings;
using Bytes = std::vector<uint8_t>;

// One private folder for the whole run, removed at exit.
struct Scratch {
    std::string dir;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vt-fuzz-settings-XXXXXX";
        FUZZ_CHECK(mkdtemp(name.data()) != nullptr);
        dir = name;
    }
    ~Scratch() {
        std::remove((dir + "/tide2.ini").c_str());
        std::remove((dir + "/copy.ini").c_str());
        rmdir(dir.c_str());
    }
    // The folder's entries other than "." and "..".
    size_t Entries() const {
        size_t n = 0;
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* e = readdir(d)) n += std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..");
            closedir(d);
        }
        return n;
    }
};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes ImageOf(const SaverSettings& s) {
    const auto image = vt::EncodeSettings(s);
    return Bytes(image.begin(), image.end());
}

bool Same(const SaverSettings& a, const SaverSettings& b) { return ImageOf(a) == ImageOf(b); }

// What a record read over `base` must look like: the input's leading bytes, then the base's.
Bytes Expected(const SaverSettings& base, const uint8_t* data, size_t size) {
    Bytes want = ImageOf(base);
    std::copy(data, data + std::min(size, vt::SETTINGS_FILE_SIZE), want.begin());
    return want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const std::string file = scratch.dir + "/tide2.ini", copy = scratch.dir + "/copy.ini";

    // Laid over the defaults and over another record: only the given bytes change.
    const SaverSettings decoded = vt::DecodeSettingsOver(vt::DEFAULT_SETTINGS, data, size);
    FUZZ_CHECK(ImageOf(decoded) == Expected(vt::DEFAULT_SETTINGS, data, size));
    const SaverSettings other = {-1, 0x7FFFFFFF, {0, 26, -26}, {101, 1, INT32_MIN}, 0x39};
    FUZZ_CHECK(ImageOf(vt::DecodeSettingsOver(other, data, size)) == Expected(other, data, size));

    // The bytes as a file: the reader gives the same record.
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SaverSettings read = other;
    std::string reason;
    FUZZ_CHECK(vt::TryReadSettingsFile(file, read, &reason));
    FUZZ_CHECK(Same(read, decoded));
    FUZZ_CHECK(Same(vt::ReadSettingsFile(file), decoded));

    // Whatever was read is written back byte for byte, over the old file and into a new one,
    // and reads back as itself.
    for (const std::string& target : {file, copy}) {
        FUZZ_CHECK(vt::WriteSettingsFile(target, read));
        const Bytes written = ReadAll(target);
        FUZZ_CHECK(written.size() == vt::SETTINGS_FILE_SIZE);
        FUZZ_CHECK(written == ImageOf(read));
        if (size >= vt::SETTINGS_FILE_SIZE) FUZZ_CHECK(std::equal(written.begin(), written.end(), data));
        FUZZ_CHECK(Same(vt::ReadSettingsFile(target), read));
    }
    FUZZ_CHECK(scratch.Entries() == 2);  // no temporary file left beside them
    std::remove(copy.c_str());
    return 0;
}
