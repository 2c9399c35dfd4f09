/*
 * Checks that saving a document leaves either the old file or the new one whole, whatever goes
 * wrong on the way. Failures are brought about by replaced write, sync and close calls, by
 * permissions, by a small full or read-only file system and by killing a forked child in mid-save.
 * After each one the tests read the target back and list the folder, since a temporary file left
 * behind counts as a failure too. The last tests cover the clean-up of leftovers from killed
 * saves, which must spare files that a running save still holds locked.
 */
#include "platform/Language.h"
#include "platform/SafeFile.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::FailingWrites;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Each byte depends on its position and the seed, so a cut, shifted or mixed file does not compare
// equal. The values repeat after 256 bytes.
QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Hidden entries are included because the temporary files begin with a dot, and system ones so
// that pipes and dangling links are listed. Names come sorted, so lists can be compared directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Each test starts with its own folder holding one document, doc.vlk, with the old bytes. The
// folder is removed with the fixture.
class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFile(target(), oldBytes));
    }
    QString target() const { return dir.filePath(QStringLiteral("doc.vlk")); }

    QTemporaryDir dir;
    // Old and new differ in both length and seed, so a file made of parts of both matches neither.
    const QByteArray oldBytes = pattern(12137, 'a');
    const QByteArray newBytes = pattern(20159, 'Z');
};

} // namespace

TEST_F(SafeFileTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNothingBehind)
{
    struct Case {
        const char *name;
        FailingWrites::Step step;
        // The number of bytes accepted before the write fails. 20158 is one less than the size of
        // the new contents, so only the last byte is refused.
        qint64 failAt;
        int error;
        const char *reason;
    };
    const Case cases[] = {
        {"first byte", FailingWrites::Step::Write, 0, ENOSPC, "No space left on device"},
        {"inside a section", FailingWrites::Step::Write, 8192, ENOSPC, "No space left on device"},
        {"last byte", FailingWrites::Step::Write, 20158, ENOSPC, "No space left on device"},
        {"quota", FailingWrites::Step::Write, 4096, EDQUOT, "Disk quota exceeded"},
        {"flush to disk", FailingWrites::Step::Sync, 0, EIO, "Input/output error"},
        {"late error at close", FailingWrites::Step::Close, 0, ENOSPC, "No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FailingWrites failing(c.step, c.failAt, c.error);
        // Puts the failing calls in place for this round only. It is declared after them and so is
        // destroyed first.
        ScopedFileWriteCalls scoped(&failing);
        QString reason;
        EXPECT_FALSE(ReplaceFileSafely(target(), newBytes, &reason));
        EXPECT_EQ(reason, QString::fromLatin1(c.reason));
        if (c.step == FailingWrites::Step::Write) {
            // Proves that the fault struck at the intended byte and the save did not stop earlier
            // for another reason.
            EXPECT_EQ(failing.written, c.failAt);
        }
        EXPECT_EQ(readFile(target()), oldBytes);
        // The new file made beside the target has to be gone again, even when the failure comes as
        // late as the close.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("doc.vlk")});
    }
}

TEST_F(SafeFileTest, ShortAndInterruptedWritesStillWriteEverything)
{
    // One byte at a time, with an interruption before every byte.
    class Trickle : public FileWriteCalls {
    public:
        // Ignores the length it is offered and takes one byte, so the caller has to go on from the
        // returned count.
        ssize_t write(int fd, const char *data, size_t) override
        {
            // The flag flips on each call, beginning with an interruption. The 20159 bytes
            // therefore need 40318 calls, and half of them fail with EINTR.
            if ((interrupted = !interrupted)) {
                errno = EINTR;
                return -1;
            }
            return ::write(fd, data, 1);
        }
        int sync(int fd) override { return ::fsync(fd); }
        int close(int fd) override { return ::close(fd); }
        bool interrupted = false;
    } trickle;
    ScopedFileWriteCalls scoped(&trickle);
    QString reason;
    ASSERT_TRUE(ReplaceFileSafely(target(), newBytes, &reason)) << reason.toStdString();
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(readFile(target()), newBytes);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("doc.vlk")});
}

TEST_F(SafeFileTest, TheReplacedFileKeepsItsPermissionsAndALinkStaysALink)
{
    // 0640 differs from what a new file would get under the usual mask, so keeping it cannot
    // happen by chance.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link.vlk"));
    ASSERT_TRUE(QFile::link(target(), link));
    QString reason;
    // Saving goes through the link: the contents must land in the file it points to, and the link
    // must not be replaced by a plain file.
    ASSERT_TRUE(ReplaceFileSafely(link, newBytes, &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target()), newBytes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets the usual permissions, not a temporary file's private ones.
    const QString fresh = dir.filePath(QStringLiteral("fresh.vlk"));
    // The mask belongs to the whole process, so it is fixed just for this save and put back at
    // once. 0666 without 022 gives 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(ReplaceFileSafely(fresh, oldBytes, &reason));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SafeFileTest, TargetsThatCannotHoldADocumentAreRefusedUntouched)
{
    // Some of the reasons below are the program's own texts, which depend on the language. The
    // flag is global and is put back to 0 at the end.
    g_english = 1;
    const QString fifo = dir.filePath(QStringLiteral("pipe.vlk"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        {dir.path(), "It is a folder, not a document."},
        {fifo, "It is not a file that can hold a document."},
        {dir.filePath(QStringLiteral("missing/doc.vlk")), "No such file or directory"},
        {dir.filePath(QStringLiteral("doc.vlk/inner.vlk")), "Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString reason;
        EXPECT_FALSE(ReplaceFileSafely(c.path, newBytes, &reason));
        EXPECT_EQ(reason, QString::fromLatin1(c.reason));
    }
    // The pipe must still be a pipe; a rename over it would have left a regular file.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_EQ(readFile(target()), oldBytes);
    g_english = 0;
}

TEST_F(SafeFileTest, AnOutputGoesIntoADeviceOrAPipeAsItIs)
{
    g_english = 1;
    QString reason;
    // A device has to be written in place, as renaming a new file over it would replace the
    // device.
    EXPECT_TRUE(WriteOutputFile(QStringLiteral("/dev/null"), newBytes, &reason)) << reason.toStdString();
    // A plain file is still replaced safely.
    EXPECT_TRUE(WriteOutputFile(target(), newBytes, &reason));
    EXPECT_EQ(readFile(target()), newBytes);
    EXPECT_FALSE(WriteOutputFile(dir.path(), newBytes, &reason));
    EXPECT_EQ(reason, QStringLiteral("It is a folder, not a document."));

    // A pipe without a reader is refused at once; with one, the reader gets every byte.
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a pipe for writing without waiting fails with ENXIO when nobody reads, so the call
    // returns where a plain open would block.
    EXPECT_FALSE(WriteOutputFile(fifo, newBytes, &reason));
    EXPECT_EQ(reason, QStringLiteral("No such device or address"));
    // O_NONBLOCK lets the reading end open before there is a writer.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Nobody reads until the write has returned, so the data has to fit into the pipe's buffer.
    const QByteArray small = pattern(1000, 'j');
    EXPECT_TRUE(WriteOutputFile(fifo, small, &reason)) << reason.toStdString();
    // Larger than what was sent, so surplus bytes would show in the count.
    QByteArray got(2000, '\0');
    EXPECT_EQ(::read(reader, got.data(), got.size()), small.size());
    EXPECT_EQ(got.left(small.size()), small);
    ::close(reader);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    g_english = 0;
}

TEST_F(SafeFileTest, AFolderThatForbidsNewFilesIsExplainedAndTheFileKept)
{
    g_english = 1;
    // The file is open to everyone and only the folder forbids the save, because replacing a file
    // needs a new one beside it.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    // Root passes over permission bits, so the attempt runs as an ordinary user. The result tells
    // the cases apart: 0 as expected, 1 saved after all, 2 refused with another reason.
    const int result = testsupport::runAsOrdinaryUser([&] {
        QString reason;
        if (ReplaceFileSafely(target(), newBytes, &reason))
            return 1;
        return reason.startsWith(QLatin1String("The folder does not allow new files.")) ? 0 : 2;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // Checked only after the folder is writable again, so it can be removed even if this fails.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(target()), oldBytes);

    // Without write permission on the file as well, the system's own reason is the right one.
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const int denied = testsupport::runAsOrdinaryUser([&] {
        QString reason;
        if (ReplaceFileSafely(target(), newBytes, &reason))
            return 1;
        return reason == QLatin1String("Permission denied") ? 0 : 2;
    });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(denied, 0);
    EXPECT_EQ(readFile(target()), oldBytes);
    g_english = 0;
}

TEST(SafeFileSystems, FullAndReadOnlyFileSystemsKeepTheOldFile)
{
    testsupport::SmallFileSystem fs(40);
    if (!fs.available())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString target = fs.path(QStringLiteral("doc.vlk"));
    const QByteArray oldBytes = pattern(12137, 'a');
    QString reason;
    ASSERT_TRUE(ReplaceFileSafely(target, oldBytes, &reason)) << reason.toStdString();
    // The new file needs its room while the old one still exists, so the free space and not the
    // old file's size decides what can be saved.
    ASSERT_TRUE(fs.fillLeaving(8192));

    // The first size is a single byte more than the 8192 left free.
    for (const int size : {8193, 12137, 20159}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(ReplaceFileSafely(target, pattern(size, 'n'), &reason));
        EXPECT_EQ(reason, QStringLiteral("No space left on device"));
        EXPECT_EQ(readFile(target), oldBytes);
        // Only the document and the filler may remain; a partial file would also go on using up
        // the space.
        EXPECT_EQ(entries(QFileInfo(target).absolutePath()),
                  (QStringList{QStringLiteral("doc.vlk"), QStringLiteral("filler")}));
    }
    // What fits is still saved.
    EXPECT_TRUE(ReplaceFileSafely(target, pattern(4000, 's'), &reason)) << reason.toStdString();
    EXPECT_EQ(readFile(target), pattern(4000, 's'));

    ASSERT_TRUE(fs.remount(true));
    // On a read-only file system the new file cannot even be created, so the document saved last
    // stays.
    EXPECT_FALSE(ReplaceFileSafely(target, oldBytes, &reason));
    EXPECT_EQ(reason, QStringLiteral("Read-only file system"));
    EXPECT_EQ(readFile(target), pattern(4000, 's'));
    ASSERT_TRUE(fs.remount(false));
}

TEST(SafeFileKill, AProgramKilledDuringASaveLeavesTheOldOrTheNewFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("big.vlk"));
    // Larger than any document, so that a kill lands inside the writing often.
    const QByteArray first = pattern(4 << 20, 'a');
    const QByteArray second = pattern(3 << 20, 'q');
    QString reason;
    ASSERT_TRUE(ReplaceFileSafely(target, first, &reason));
    // The delay before the kill grows from 2 ms to 45.5 ms over the rounds, which spreads the
    // kills over different stages of a save.
    for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never ends by itself, so the child cannot run on into the rest of the test. It
            // begins with the second contents, as the first are already in place.
            for (int i = 0;; ++i) {
                QString why;
                ReplaceFileSafely(target, (i % 2) ? first : second, &why);
            }
        }
        ::usleep(useconds_t(2000 + round * 1500));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const QByteArray now = readFile(target);
        // The contents differ in length and seed, so a cut or mixed file equals neither of them.
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
}

namespace {

// Sets a file's modification time this many seconds back.
void age(const QString &path, int seconds)
{
    // Access and modification time, both set the same number of seconds back.
    const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

TEST(SafeFileLeftovers, TheNextSaveIntoTheFolderRemovesStaleNewFilesOfOursOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    struct Case {
        const char *name;
        QByteArray bytes;
        int ageSeconds;
        bool removed;
    };
    // A leftover is named by a dot, a document name, .vlk in either case, and a short suffix of
    // small letters and digits. Backup fails by its capital, toolong12 by its length, and the last
    // two by an empty name and an empty suffix. Contents matter too: a file with bytes goes at any
    // age, an empty one only when it is old.
    const Case cases[] = {
        // What a save killed in its write leaves.
        {".1042.vlk.k3j9x2a", pattern(3000, 'k'), 0, true},
        {".Old Unit.VLK.1z", pattern(10, 'o'), 3600, true},
        {".killed.vlk.q0w9e8", QByteArray(), 60, true},
        // Made a moment ago by a save that has not yet locked it.
        {".starting.vlk.a1b2c3", QByteArray(), 0, false},
        // Not the pattern of ours, or another kind of file.
        {".1042.vlk.Backup", pattern(10, 'b'), 3600, false},
        {".1042.vlk.toolong12", pattern(10, 't'), 3600, false},
        {"1042.vlk.abc123", pattern(10, 'v'), 3600, false},
        {".1042.json.abc123", pattern(10, 'j'), 3600, false},
        {".vlk.abc123", pattern(10, 'e'), 3600, false},
        {".notes.vlk.", pattern(10, 'n'), 3600, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeFile(path(c.name), c.bytes));
        // Has to follow the writing, which sets the modification time to now.
        age(path(c.name), c.ageSeconds);
    }
    // A save running in another program holds its new file locked.
    const QString live = path(".1043.vlk.5x5x5x5");
    ASSERT_TRUE(writeFile(live, pattern(500, 'l')));
    age(live, 3600);
    const int liveFd = ::open(QFile::encodeName(live).constData(), O_RDONLY);
    ASSERT_GE(liveFd, 0);
    // A flock belongs to the open file, not to the process, so this lock stops the save even
    // though both run in the same program.
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
    // A folder and a link of that name are no files of ours.
    ASSERT_TRUE(QDir().mkdir(path(".folder.vlk.abc")));
    // The link points to nothing, which is why it is checked with isSymLink below; exists()
    // follows links and would say no.
    ASSERT_EQ(::symlink("1042.vlk", QFile::encodeName(path(".link.vlk.abc"))), 0);
    // Another user's leftover is theirs to clear.
    const QString foreign = path(".foreign.vlk.abc");
    ASSERT_TRUE(writeFile(foreign, pattern(10, 'f')));
    age(foreign, 3600);
    const bool root = ::geteuid() == 0;
    // Only root can give a file away. For other users the file stays their own, so its fate is not
    // checked.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    QString reason;
    // Saves under a name that none of the leftovers carry: the clean-up covers the folder, not
    // just the target's own files.
    ASSERT_TRUE(ReplaceFileSafely(path("1044.vlk"), pattern(100, 's'), &reason)) << reason.toStdString();
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_EQ(readFile(live), pattern(500, 'l'));
    EXPECT_TRUE(QFileInfo(path(".folder.vlk.abc")).isDir());
    EXPECT_TRUE(QFileInfo(path(".link.vlk.abc")).isSymLink());
    if (root) {
        EXPECT_TRUE(QFileInfo::exists(foreign));
    }
    EXPECT_EQ(readFile(path("1044.vlk")), pattern(100, 's'));

    // Once the other program's save has ended without renaming (it was killed), its file goes too.
    ::close(liveFd);
    // Closing the descriptor released the lock, and the file is old and well named, so nothing
    // protects it now.
    ASSERT_TRUE(ReplaceFileSafely(path("1045.vlk"), pattern(100, 't'), &reason));
    EXPECT_FALSE(QFileInfo::exists(live));
}

TEST(SafeFileKill, TheNextSaveClearsWhatKilledSavesLeftAndNeverALiveOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("big.vlk"));
    const QByteArray first = pattern(4 << 20, 'a');
    QString reason;
    ASSERT_TRUE(ReplaceFileSafely(target, first, &reason));
    // The most extra entries seen after any kill, not counting big.vlk. It is only reported in the
    // last message, since whether a kill leaves a file depends on timing.
    int leftBehind = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                QString why;
                ReplaceFileSafely(target, first, &why);
            }
        }
        ::usleep(useconds_t(3000 + round * 2000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        leftBehind = std::max(leftBehind, int(entries(dir.path()).size()) - 1);
    }
    // Two programs saving into one folder at once: neither may take the other's file for a
    // leftover, so both keep succeeding.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // At most 60, so the count fits into the exit status. The child leaves by _exit, which
        // runs no destructors and so does not remove the folder the parent still uses.
        int failures = 0;
        for (int i = 0; i < 60; ++i) {
            QString why;
            failures += ReplaceFileSafely(dir.filePath(QStringLiteral("other.vlk")), first, &why) ? 0 : 1;
        }
        ::_exit(failures);
    }
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(ReplaceFileSafely(target, first, &reason)) << reason.toStdString();
    int status = 0;
    ::waitpid(other, &status, 0);
    // A child ended by a signal has no exit status to trust, so a normal exit is required first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed saves: " << WEXITSTATUS(status);

    // What the killed saves left (an empty one only once it is old) is gone after the next save.
    for (const QString &name : entries(dir.path()))
        age(dir.filePath(name), 60);
    // All entries have been aged by now, so even empty leftovers qualify. The two documents are as
    // old but do not have a leftover's name, and they stay.
    ASSERT_TRUE(ReplaceFileSafely(target, first, &reason));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("big.vlk"), QStringLiteral("other.vlk")}))
        << "the killed saves had left " << leftBehind;
}
