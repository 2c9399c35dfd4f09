#pragma once
#include "record/DocumentFile.h"
#include "tests/pages_fixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>

namespace pagesfixture {

// A page of the simulated bench for a person to look at: for each of its two ballasts and each
// language, the view showing the page (the cursor on the lamp-current peak, as after a full test)
// is saved as <stem>_<ballast>_<language>.png under the test output folder and handed to check,
// with the ballast and the language. The healthy ballast's record with only these sections is
// saved as simulated_<stem>.vlk, a document to open in the program. The display options are those
// of the view while it draws.
template <typename Check>
void RenderSimulatedBallasts(int page, const QString &stem, std::uint8_t sections, Check check,
                             int wideBand = 0, int showMAW = 0)
{
    for (BallastKind kind : {BallastKind::Healthy, BallastKind::Poor}) {
        int cursor = 0;
        const auto record = SimulatedBallastRecord(kind, cursor);
        const QString ballast =
            kind == BallastKind::Healthy ? QStringLiteral("healthy") : QStringLiteral("poor");
        if (kind == BallastKind::Healthy) {
            auto alone = std::make_unique<TestRecord>(*record);
            alone->sectionFlags = sections;
            const QString document = testsupport::outputDir() + QStringLiteral("simulated_%1.vlk").arg(stem);
            EXPECT_TRUE(testsupport::writeFile(document, DocumentFile::write(ProductRecord(), *alone)));
        }
        for (int english : {0, 1}) {
            Language lang(english);
            // The form's captions in English come from the resource set, as in the program.
            QTranslator translator;
            if (english && translator.load(testsupport::binDir() + QStringLiteral("Orvalt_En.qm")))
                QCoreApplication::installTranslator(&translator);
            ShownPage shown(page, *record, cursor, wideBand, showMAW);
            const QString language = english ? QStringLiteral("en") : QStringLiteral("zh");
            const QString name = QStringLiteral("%1_%2_%3.png").arg(stem, ballast, language);
            EXPECT_TRUE(shown.picture().save(testsupport::outputDir() + name)) << name.toStdString();
            check(shown, kind, language);
            QCoreApplication::removeTranslator(&translator);
        }
    }
}

} // namespace pagesfixture
