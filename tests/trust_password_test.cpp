// The engineer password's hash file, the unlock and its idle limit, the password read from a pipe,
// the password dialog in front of a protected command.
#include "platform/MessageSink.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"
#include "trust/EngineerAccess.h"
#include "trust/EngineerPassword.h"
#include "trust/PasswordInput.h"
#include "trust/ui/EngineerPasswordDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Follows the engineer password from storage to use: EngineerPassword writes and verifies the hash
// file, EngineerAccess builds the timed unlock on it, and RequireEngineer puts the dialog in front
// of a command. ReadPassword is tested apart, on pipes. The tests that need a password file keep
// it in a temporary folder of their own. EngineerAccess gets its time from a lambda over a local
// variable, so idle time passes by adding to now.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which then fails the check for the hash's
    // prefix.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed as f goes out of scope, so the bytes are there for the caller's next
    // read.
    f.write(bytes);
}

} // namespace

TEST(EngineerPassword, TheFileHoldsOnlyAnArgon2idHashReadableByTheUserAlone)
{
    QTemporaryDir dir;
    // The folder sub does not exist yet, so set() has to make it.
    EngineerPassword password(dir.filePath("sub/engineer-password"));
    EXPECT_FALSE(password.isSet());
    EXPECT_FALSE(password.verify("secret-Φ"));
    // A umask that would let others read a new file must not reach the hash.
    const mode_t previous = ::umask(0);
    QString reason;
    // Kept in a variable rather than asserted here: a failing ASSERT would leave the test before
    // the umask, which belongs to the whole process, is put back.
    const bool set = password.set("secret-Φ", &reason);
    ::umask(previous);
    ASSERT_TRUE(set) << reason.toStdString();
    EXPECT_TRUE(password.isSet());

    const QByteArray stored = fileBytes(password.path());
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.constData();
    EXPECT_FALSE(stored.contains("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(password.path()).constData(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(password.verify("secret-Φ"));
    // A shortened password, a trailing blank, nothing at all and another case: the password has to
    // match exactly, without trimming.
    for (const QByteArray &wrong :
         {QByteArray("secret"), QByteArray("secret-Φ "), QByteArray(), QByteArray("SECRET-Φ")})
        EXPECT_FALSE(password.verify(wrong)) << wrong.constData();

    // A new password replaces the old one; the salt differs, so the same password hashes anew.
    const QByteArray before = fileBytes(password.path());
    ASSERT_TRUE(password.set("secret-Φ", &reason));
    EXPECT_NE(fileBytes(password.path()), before);
    ASSERT_TRUE(password.set("other", &reason));
    EXPECT_FALSE(password.verify("secret-Φ"));
    EXPECT_TRUE(password.verify("other"));
    // The mode has to hold after a replacement as well as after the first write.
    EXPECT_EQ(::stat(QFile::encodeName(password.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An empty password is refused with a reason, and the one before stays in force.
    EXPECT_FALSE(password.set("", &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(password.verify("other"));
}

TEST(EngineerPassword, ADamagedFileLocksRatherThanOpens)
{
    QTemporaryDir dir;
    EngineerPassword password(dir.filePath("engineer-password"));
    // The explicit length keeps the zero byte inside the text: 10 characters, the zero and 4 more
    // make 15. Without it the array would end at the zero.
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("not a hash\n"),
        QByteArray("$argon2id$v=19$m=65536,t=2,p=1$AAAA$BBBB\n"),
        QByteArray(5000, 'x'),
        QByteArray("$argon2id$\0v=19", 15),
        QByteArray("other"), // the password itself, as a careless hand might store it
    };
    for (const QByteArray &bytes : damaged) {
        writeBytes(password.path(), bytes);
        SCOPED_TRACE(bytes.left(30).toStdString());
        // Even an empty file counts as a password being set. If damage made isSet() false, access
        // would be open, as it is where no password was ever set.
        EXPECT_TRUE(password.isSet());
        EXPECT_FALSE(password.verify("other"));
        // The file's own content must not open it either; for the last entry a plain comparison
        // would.
        EXPECT_FALSE(password.verify(bytes));
    }
}

TEST(EngineerAccess, AnUnlockLastsUntilTenMinutesIdleOrTheLock)
{
    QTemporaryDir dir;
    EngineerPassword password(dir.filePath("engineer-password"));
    qint64 now = 1000;
    EngineerAccess access(password, [&now] { return now; });
    // Without a password everything is open, but nobody is the engineer.
    EXPECT_FALSE(access.needsPassword());
    EXPECT_EQ(access.roleName(), "operator");

    QString reason;
    ASSERT_TRUE(password.set("pw", &reason));
    EXPECT_TRUE(access.needsPassword());
    EXPECT_FALSE(access.unlock("wrong"));
    EXPECT_TRUE(access.needsPassword());
    ASSERT_TRUE(access.unlock("pw"));
    EXPECT_FALSE(access.needsPassword());
    EXPECT_EQ(access.roleName(), "engineer");

    // Activity keeps the unlock: three stretches of nine minutes are more than ten in all.
    for (int i = 0; i < 3; ++i) {
        now += 9 * 60 * 1000;
        EXPECT_FALSE(access.needsPassword());
        access.activity();
    }
    // The last activity was at the present now, so one millisecond short of the limit is still
    // open and the limit itself is closed. Asking needsPassword() must not count as activity, or
    // the next millisecond would not end the unlock.
    now += EngineerAccess::kIdleLimitMs - 1;
    EXPECT_FALSE(access.needsPassword());
    now += 1;
    EXPECT_TRUE(access.needsPassword());
    // Activity after the limit does not revive it.
    access.activity();
    EXPECT_TRUE(access.needsPassword());

    ASSERT_TRUE(access.unlock("pw"));
    access.lock();
    EXPECT_TRUE(access.needsPassword());
    EXPECT_EQ(access.roleName(), "operator");
}

TEST(PasswordInput, APipeGivesOneLineWithoutItsEnd)
{
    struct Case {
        QByteArray input;
        bool ok;
        QByteArray password;
    };
    // Just the line end is taken off, as \n or \r\n; blanks stay, and what follows the first line
    // is ignored. The limit counts the password without its line end: kMaxPasswordBytes characters
    // and a newline pass, one character more is refused.
    const Case cases[] = {
        {"secret\n", true, "secret"},
        {"secret\r\nrest\n", true, "secret"},
        {"no end", true, "no end"},
        {"", true, ""},
        {"with blanks \n", true, "with blanks "},
        {QByteArray(kMaxPasswordBytes, 'a') + "\n", true, QByteArray(kMaxPasswordBytes, 'a')},
        {QByteArray(kMaxPasswordBytes + 1, 'a') + "\n", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.left(20).toStdString());
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Nobody reads yet, so the input must fit into the pipe's buffer or this write would
        // block. Closing the write end afterwards gives the reader its end of file, which ends the
        // inputs that have no newline.
        ASSERT_EQ(::write(fds[1], c.input.constData(), size_t(c.input.size())), c.input.size());
        ::close(fds[1]);
        QByteArray password;
        QString reason;
        EXPECT_EQ(ReadPassword(fds[0], true, &password, &reason), c.ok);
        if (c.ok)
            EXPECT_EQ(password, c.password);
        else
            EXPECT_FALSE(reason.isEmpty());
        ::close(fds[0]);
    }
}

TEST(EngineerPasswordDialog, AProtectedCommandAsksAndARightPasswordUnlocks)
{
    QTemporaryDir dir;
    EngineerPassword password(dir.filePath("engineer-password"));
    qint64 now = 0;
    EngineerAccess access(password, [&now] { return now; });
    int refusals = 0;
    const auto refused = [&refusals] { ++refusals; };
    // No password: no dialog.
    EXPECT_TRUE(RequireEngineer(nullptr, access, refused));

    QString reason;
    ASSERT_TRUE(password.set("pw", &reason));
    // Prepared before RequireEngineer is called, since that call does not return until the dialog
    // is closed. The first function tells whether the password dialog is up, the second fills it
    // in and closes it.
    const auto answer = [](const QString &text, bool ok) {
        return testsupport::WhenReady(
            [] {
                return qobject_cast<EngineerPasswordDialog *>(QApplication::activeModalWidget()) != nullptr;
            },
            [text, ok] {
                auto *dialog = qobject_cast<EngineerPasswordDialog *>(QApplication::activeModalWidget());
                EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Password);
                EXPECT_EQ(dialog->windowTitle(), "工程师密码");
                dialog->field()->setText(text);
                ok ? dialog->accept() : dialog->reject();
            },
            [] {
                // Cast to QDialog rather than the password dialog, so that another kind of modal
                // dialog is closed too.
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
    };
    {
        // A wrong password: refused with a box, and reported.
        auto step = answer("nope", true);
        // Declared before boxes, which is given its address and is destroyed first.
        RecordingMessageSink sink;
        ScopedMessageSink boxes(&sink);
        EXPECT_FALSE(RequireEngineer(nullptr, access, refused));
        EXPECT_TRUE(step.acted());
        EXPECT_EQ(refusals, 1);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].text, "工程师密码错误。");
    }
    {
        // The right password stands in the field, but a rejected dialog must not use it.
        auto step = answer("pw", false); // cancelled: no refusal, no unlock
        EXPECT_FALSE(RequireEngineer(nullptr, access, refused));
        EXPECT_EQ(refusals, 1);
        EXPECT_TRUE(access.needsPassword());
    }
    {
        auto step = answer("pw", true);
        EXPECT_TRUE(RequireEngineer(nullptr, access, refused));
        EXPECT_TRUE(step.acted());
    }
    // Unlocked: the next command asks nothing.
    EXPECT_TRUE(RequireEngineer(nullptr, access, refused));
    // Still the one from the wrong password: neither the cancelled dialog nor the commands let
    // through have added to it.
    EXPECT_EQ(refusals, 1);
}
