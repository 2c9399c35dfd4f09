#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The value of "Key=" in a desktop entry, or empty.
QString desktopValue(const QByteArray &entry, const char *key)
{
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith(QByteArray(key) + '='))
            return QString::fromUtf8(line.mid(qstrlen(key) + 1)).trimmed();
    return {};
}

TEST(DesktopIntegration, InstalledEntryStartsTheProgramBesideItsFiles)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty() || !QFileInfo(testsupport::binDir() + "orvalt").isExecutable())
        GTEST_SKIP() << "cmake or the built program is not at hand";
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QString buildDir = QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral(".."));

    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(cmake, {"--install", buildDir, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(60000));
    const QByteArray log = install.readAll();
    // A tree built only in part (some targets) has files missing that the install would copy.
    if (install.exitCode() != 0 && log.contains("cannot find"))
        GTEST_SKIP() << "the build tree is incomplete: " << log.toStdString();
    ASSERT_EQ(install.exitCode(), 0) << log.toStdString();

    const QByteArray entry = testsupport::readFile(prefix.filePath("share/applications/orvalt.desktop"));
    ASSERT_FALSE(entry.isEmpty());
    const QStringList exec = desktopValue(entry, "Exec").split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(exec.size(), 2);
    EXPECT_EQ(exec[1], QStringLiteral("%f"));

    // The entry's command is found on the installed search path, and the program it reaches has
    // its resource set and calibration files in its own folder, where it looks for them.
    const QFileInfo command(prefix.filePath("bin/" + exec[0]));
    ASSERT_TRUE(command.exists()) << command.filePath().toStdString();
    const QFileInfo program(command.canonicalFilePath());
    EXPECT_TRUE(program.isExecutable());
    for (const char *name : {"Orvalt_En.qm", "dat1.dat", "dat2.dat", "dat3.dat"})
        EXPECT_TRUE(QFileInfo(program.dir().filePath(name)).isFile()) << name;

    // The entry opens the document type the MIME package declares for "*.vlk".
    const QString mime =
        QString::fromUtf8(testsupport::readFile(prefix.filePath("share/mime/packages/orvalt-mime.xml")));
    const QRegularExpression type(QStringLiteral("<mime-type type=\"([^\"]+)\""));
    const QRegularExpressionMatch m = type.match(mime);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(desktopValue(entry, "MimeType"), m.captured(1) + ';');
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.vlk\"/>")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<comment>Orvalt Document</comment>")));
}

} // namespace
