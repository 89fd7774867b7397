// The settings file: its exact byte image, how files of every length are laid over the
// defaults, and that no failing save can damage a file that was saved before.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "settings/settings_file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged_child.h"
#endif

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::DEFAULT_SETTINGS_FILE;
using test::ReadBytes;
using test::WriteBytes;

const SaverSettings ODD_RECORD = {-2, INT_MIN, {INT_MAX, 0, 100}, {-1, 0x12345678, 7}, 0x39};

bool SameRecord(const SaverSettings& a, const SaverSettings& b) {
    return EncodeSettings(a) == EncodeSettings(b);
}

// A fresh directory per test, removed afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    // Everything in the directory but the settings file itself: left-over temporary files.
    std::vector<std::string> Strays(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path() != fs::path(m_path)) names.push_back(e.path().filename().string());
        }
        return names;
    }

    test::TempDir m_temp{"vt-settings"};
    fs::path m_dir = m_temp.Path();
    std::string m_path = m_temp.File("tide2.ini");
};

TEST(SettingsImage, DefaultsEncodeToTheKnownBytes) {
    const auto image = EncodeSettings(DEFAULT_SETTINGS);
    EXPECT_EQ(Bytes(image.begin(), image.end()), DEFAULT_SETTINGS_FILE);
}

TEST(SettingsImage, NegativeValuesAreLittleEndianTwosComplement) {
    const auto image = EncodeSettings(ODD_RECORD);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 12),
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 28), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_TRUE(SameRecord(DecodeSettingsOver(DEFAULT_SETTINGS, image.data(), image.size()), ODD_RECORD));
}

TEST(SettingsImage, DecodeLaysOnlyTheGivenBytesOverTheBase) {
    const auto image = EncodeSettings(ODD_RECORD);
    EXPECT_TRUE(SameRecord(DecodeSettingsOver(DEFAULT_SETTINGS, image.data(), 0), DEFAULT_SETTINGS));
    // Two bytes: the low half of bumpDensity from the image, the high half from the base (1).
    const SaverSettings two = DecodeSettingsOver(DEFAULT_SETTINGS, image.data(), 2);
    EXPECT_EQ(two.bumpDensity, 0x0000FFFE);
    EXPECT_EQ(two.movementSpeed, 87);
    Bytes longer(image.begin(), image.end());
    longer.resize(64, 0xAA);
    EXPECT_TRUE(SameRecord(DecodeSettingsOver(DEFAULT_SETTINGS, longer.data(), longer.size()), ODD_RECORD));
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCannotBeOpened) {
    SaverSettings s = ODD_RECORD;
    EXPECT_FALSE(TryReadSettingsFile(m_path, s));
    EXPECT_TRUE(SameRecord(s, DEFAULT_SETTINGS));
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), DEFAULT_SETTINGS));
}

TEST_F(SettingsFileTest, FilesOfEveryLengthAreLaidOverTheDefaults) {
    SaverSettings bump5 = DEFAULT_SETTINGS;
    bump5.bumpDensity = 5;
    SaverSettings lowByte = bump5;
    lowByte.movementSpeed = 0xAB;  // 87 is 0x57: only its lowest byte is replaced
    Bytes forty(DEFAULT_SETTINGS_FILE);
    forty[0] = 0x07;
    forty.insert(forty.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    SaverSettings bump7 = DEFAULT_SETTINGS;
    bump7.bumpDensity = 7;

    const struct { const char* name; Bytes bytes; SaverSettings want; } cases[] = {
        {"empty", {}, DEFAULT_SETTINGS},
        {"4 bytes", {0x05, 0x00, 0x00, 0x00}, bump5},
        {"5 bytes", {0x05, 0x00, 0x00, 0x00, 0xAB}, lowByte},
        {"36 bytes", DEFAULT_SETTINGS_FILE, DEFAULT_SETTINGS},
        {"40 bytes", forty, bump7},
    };
    for (const auto& c : cases) {
        WriteBytes(m_path, c.bytes);
        SaverSettings s{};
        EXPECT_TRUE(TryReadSettingsFile(m_path, s)) << c.name;
        EXPECT_TRUE(SameRecord(s, c.want)) << c.name;
        EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), c.want)) << c.name;
    }
}

TEST_F(SettingsFileTest, ADirectoryIsNoReadableFile) {
    SaverSettings s = ODD_RECORD;
    EXPECT_FALSE(TryReadSettingsFile(m_dir.string(), s));
    EXPECT_TRUE(SameRecord(s, DEFAULT_SETTINGS));
}

#ifndef _WIN32
// Only a regular file holds settings. A pipe with no writer would hold an open for reading
// forever, and /dev/zero would give 36 zero bytes: both count as no file. The reads run in a
// child that an alarm ends, so that one that waits fails the test instead of hanging it.
[[noreturn]] void ReadWithinAnAlarm(const std::string& path) {
    alarm(20);
    SaverSettings s = ODD_RECORD;
    std::string reason;
    const bool read = TryReadSettingsFile(path, s, &reason);
    const bool defaults = SameRecord(s, DEFAULT_SETTINGS) && SameRecord(ReadSettingsFile(path), DEFAULT_SETTINGS);
    std::_Exit(!read && defaults && reason == "not a regular file" ? 0 : 1);
}

TEST_F(SettingsFileTest, APipeOrADeviceIsNoFileAndIsNeverWaitedFor) {
    const std::string fifo = (m_dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, m_dir / "link-to-fifo");
    fs::create_symlink("/dev/zero", m_dir / "link-to-zero");
    for (const std::string& path : {fifo, (m_dir / "link-to-fifo").string(), std::string("/dev/zero"),
                                    (m_dir / "link-to-zero").string(), m_dir.string()}) {
        EXPECT_EXIT(ReadWithinAnAlarm(path), ::testing::ExitedWithCode(0), "") << path;
    }
}

TEST_F(SettingsFileTest, ALinkIsReadAndSavedThrough) {
    fs::create_symlink("kept/tide2.ini", m_path);  // the file itself lives in another folder
    fs::create_directory(m_dir / "kept");
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), DEFAULT_SETTINGS));
    ASSERT_TRUE(WriteSettingsFile(m_path, ODD_RECORD));
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(ReadBytes((m_dir / "kept" / "tide2.ini").string()), ReadBytes(m_path));
    SaverSettings s{};
    EXPECT_TRUE(TryReadSettingsFile(m_path, s));
    EXPECT_TRUE(SameRecord(s, ODD_RECORD));
}

// Only a regular file is ever replaced: a device (a scratch null device, made where the test
// may make one) is written in place, a pipe with a reader gets the 36 bytes, a pipe without
// one is a file that cannot be opened; never does a 36-byte file take the node's place.
TEST_F(SettingsFileTest, ADeviceOrAPipeIsWrittenInPlaceNeverReplaced) {
    enum class Node { Device, Pipe };
    struct Case {
        const char* what;
        Node node;
        bool throughLink;
        bool reader;
        bool saved;
    };
    const Case cases[] = {
        {"a device", Node::Device, false, false, true},
        {"a link to a device", Node::Device, true, false, true},
        {"a link to a pipe with a reader", Node::Pipe, true, true, true},
        {"a link to a pipe without a reader", Node::Pipe, true, false, false},
        {"a pipe without a reader", Node::Pipe, false, false, false},
    };
    const fs::path node = m_dir / "node";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(node);
        fs::remove(m_path);
        if (c.node == Node::Device && mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::printf("skipped (%s): this user may not make a device node\n", c.what);
            continue;
        }
        if (c.node == Node::Pipe) {
            ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
        }
        const fs::path name = c.throughLink ? fs::path(m_path) : node;
        if (c.throughLink) fs::create_symlink(node, m_path);
        const int reader = c.reader ? open(node.c_str(), O_RDONLY | O_NONBLOCK) : -1;

        EXPECT_EQ(WriteSettingsFile(name.string(), ODD_RECORD), c.saved);
        EXPECT_EQ(fs::symlink_status(node).type(), c.node == Node::Device ? fs::file_type::character : fs::file_type::fifo);
        if (c.throughLink) {
            EXPECT_TRUE(fs::is_symlink(m_path));
        }
        if (reader >= 0) {
            uint8_t got[64];
            EXPECT_EQ(read(reader, got, sizeof got), static_cast<ssize_t>(SETTINGS_FILE_SIZE));
            const auto image = EncodeSettings(ODD_RECORD);
            EXPECT_EQ(Bytes(got, got + SETTINGS_FILE_SIZE), Bytes(image.begin(), image.end()));
            close(reader);
        }
        // Nothing beside them: no temporary file left.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), c.throughLink ? 2 : 1);
    }
}

// Root saving a user's file leaves it the user's, with its group and mode.
TEST_F(SettingsFileTest, RootSavingAUsersFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may save a file another user owns";
    WriteBytes(m_path, DEFAULT_SETTINGS_FILE);
    ASSERT_EQ(chown(m_path.c_str(), test::NOBODY_ID, test::NOBODY_ID), 0);
    fs::permissions(m_path, fs::perms(0640));
    ASSERT_TRUE(WriteSettingsFile(m_path, ODD_RECORD));
    struct stat st {};
    ASSERT_EQ(stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::NOBODY_ID);
    EXPECT_EQ(st.st_gid, test::NOBODY_ID);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), ODD_RECORD));
}
#endif

TEST_F(SettingsFileTest, SaveWritesExactly36BytesAndLoadsBack) {
    ASSERT_TRUE(WriteSettingsFile(m_path, DEFAULT_SETTINGS));
    EXPECT_EQ(ReadBytes(m_path), DEFAULT_SETTINGS_FILE);

    WriteBytes(m_path, Bytes(100, 0x11));  // a longer file is replaced, not overwritten in front
    ASSERT_TRUE(WriteSettingsFile(m_path, ODD_RECORD));
    EXPECT_EQ(ReadBytes(m_path).size(), SETTINGS_FILE_SIZE);
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), ODD_RECORD));
    EXPECT_TRUE(Strays(m_dir).empty());
}

TEST_F(SettingsFileTest, WriterTempSitsBesideTheTarget) {
    WriteBytes(m_path, DEFAULT_SETTINGS_FILE);
    SettingsFileWriter writer(m_path);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(fs::path(writer.TempPath()).parent_path(), m_dir);
    EXPECT_EQ(ReadBytes(m_path), DEFAULT_SETTINGS_FILE);  // opening the writer touched nothing
    ASSERT_TRUE(writer.Commit(ODD_RECORD));
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), ODD_RECORD));
    EXPECT_FALSE(writer.Commit(DEFAULT_SETTINGS));  // one writer, one save
    EXPECT_TRUE(SameRecord(ReadSettingsFile(m_path), ODD_RECORD));
    EXPECT_TRUE(Strays(m_dir).empty());
}

TEST_F(SettingsFileTest, DroppedWriterLeavesTheOldFile) {
    WriteBytes(m_path, DEFAULT_SETTINGS_FILE);
    {
        SettingsFileWriter writer(m_path);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_TRUE(fs::exists(writer.TempPath()));
    }
    EXPECT_EQ(ReadBytes(m_path), DEFAULT_SETTINGS_FILE);
    EXPECT_TRUE(Strays(m_dir).empty());
}

TEST_F(SettingsFileTest, SaveIntoMissingDirectoryFailsCleanly) {
    const std::string path = (m_dir / "no-such-dir" / "tide2.ini").string();
    SettingsFileWriter writer(path);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Commit(DEFAULT_SETTINGS));
    EXPECT_FALSE(WriteSettingsFile(path, DEFAULT_SETTINGS));
    EXPECT_FALSE(fs::exists(m_dir / "no-such-dir"));
}

TEST_F(SettingsFileTest, SaveOverADirectoryFailsAndRemovesItsTemp) {
    fs::create_directory(m_path);  // the settings name is taken by a directory
    SettingsFileWriter writer(m_path);
    EXPECT_FALSE(writer.IsOpen());  // refused at once, as an open for writing would be
    EXPECT_FALSE(writer.Commit(DEFAULT_SETTINGS));
    EXPECT_TRUE(fs::is_directory(m_path));
    EXPECT_TRUE(Strays(m_dir).empty());
}

#ifndef _WIN32
// The file itself may be written, its folder may not: no temporary file can be made there.
// As an ordinary user (root writes into any folder).
TEST_F(SettingsFileTest, SaveIntoReadOnlyDirectoryKeepsOldFile) {
    WriteBytes(m_path, DEFAULT_SETTINGS_FILE);
    fs::permissions(m_path, fs::perms(0666));
    fs::permissions(m_dir, fs::perms(0555));
    const std::string path = m_path;
    EXPECT_EQ(test::RunAsOrdinaryUser([&] {
                  SettingsFileWriter writer(path);
                  return !writer.IsOpen() && !writer.Commit(ODD_RECORD) ? 0 : 1;
              }),
              0);
    fs::permissions(m_dir, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(m_path), DEFAULT_SETTINGS_FILE);
    EXPECT_TRUE(Strays(m_dir).empty());
}

// A disk that fills up mid-write: a file-size limit of 10 bytes makes the flush fail just as a
// full disk would. A plain "wb" save would leave a truncated file; here the old one survives.
// Runs in a child process (a death test) so that the limit never touches the test program.
[[noreturn]] void SaveUnderFileSizeLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of killing the process
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    SettingsFileWriter writer(path);
    const bool opened = writer.IsOpen();
    const bool committed = writer.Commit(ODD_RECORD);
    std::_Exit(opened && !committed ? 0 : 1);
}

TEST_F(SettingsFileTest, SaveOnAFullDiskKeepsOldFile) {
    WriteBytes(m_path, DEFAULT_SETTINGS_FILE);
    EXPECT_EXIT(SaveUnderFileSizeLimit(m_path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(m_path), DEFAULT_SETTINGS_FILE);
    EXPECT_TRUE(Strays(m_dir).empty());
}
#endif

}  // namespace
}  // namespace vt
