#pragma once
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace appprocess {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The installed program's way, run from a shell without a desktop: no display and no platform
// override, so a window would fail; no printer server; the language `lang`.
inline QProcessEnvironment HeadlessEnvironment(const char *lang = "C")
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No printer server answers: --print finds no default printer, whatever the machine has.
    env.insert("CUPS_SERVER", "/nonexistent/cups.sock");
    env.remove("PRINTER");
    env.remove("LPDEST");
    // A desktop session has its runtime folder; without one a report run would warn about it.
    static const QTemporaryDir runtime;
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.insert("LANG", lang);
    return env;
}

// Runs build/bin/orvalt to its end; standard output goes to `outputFile` when one is given.
inline Outcome RunOrvalt(const QStringList &args, const QProcessEnvironment &env,
                         const QString &outputFile = QString(), int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(testsupport::binDir() + QStringLiteral("orvalt"), args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << args.join(' ').toStdString();
    Outcome r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// The text pdftotext finds in a PDF file, empty when it cannot read it; a form feed ends each page.
inline QString PdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(20000);
    // The PDF's text map names a few ideographs by the radicals that share their glyphs (子 as
    // U+2F26); the compatibility form gives the characters the page shows.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace appprocess
