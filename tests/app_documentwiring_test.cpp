#include "app/CMainFrame.h"
#include "app/CVelkApp.h"
#include "control/CommandIds.h"
#include "pages/CVelkView.h"
#include "platform/MessageSink.h"
#include "platform/SettingsStore.h"
#include "record/DocumentFile.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct Program {
    QTemporaryDir tmp;
    QString dir() const { return tmp.path() + '/'; }
    QString program() const { return dir() + QStringLiteral("orvalt"); }
};

QString writeDocument(const Program &pd, const QString &name, std::uint8_t flags, int number)
{
    ProductRecord product;
    product.type = QStringLiteral("型号A");
    product.number = number;
    TestRecord record;
    record.sectionFlags = flags;
    record.Vrms = 230.0f;
    const QString path = pd.dir() + name;
    EXPECT_TRUE(testsupport::writeFile(path, DocumentFile::write(product, record)));
    return path;
}

TEST(DocumentWiring, CommandLineDocumentOpensAndDrivesTitleCommandsAndPage)
{
    Program pd;
    const QString path = writeDocument(pd, "bench.vlk", SectionInput, 2099999999);
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({path}, QLocale::Chinese, &store));
    CMainFrame *frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sink.boxes.empty());

    EXPECT_EQ(frame->windowTitle(), QStringLiteral("bench.vlk - Orvalt"));
    EXPECT_EQ(frame->view().productRecord().type, QStringLiteral("型号A"));
    EXPECT_EQ(frame->view().testRecord().Vrms, 230.0f);
    EXPECT_EQ(frame->view().displayPage, PageInput);
    EXPECT_TRUE(frame->commands().isEnabled(Cmd::ProductRecord));

    EXPECT_TRUE(frame->commands().execute(Cmd::NumberPlusOne));
    EXPECT_EQ(frame->view().productRecord().number, 2100000000);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_TRUE(frame->commands().execute(Cmd::NumberPlusOne));
    EXPECT_EQ(frame->view().productRecord().number, 1);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(frame->document().isModified());

    // New keeps the product and clears the results; Ctrl+M then has nothing to describe.
    EXPECT_TRUE(frame->commands().execute(Cmd::FileNew));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("无标题 - Orvalt"));
    EXPECT_EQ(frame->view().productRecord().type, QStringLiteral("型号A"));
    EXPECT_EQ(frame->view().testRecord().sectionFlags, 0);
    EXPECT_EQ(frame->view().displayPage, PageNone);
    EXPECT_FALSE(frame->commands().isEnabled(Cmd::ProductRecord));
    EXPECT_TRUE(frame->commands().isEnabled(Cmd::NumberPlusOne));
    app.ExitInstance(0);
}

TEST(DocumentWiring, BadCommandLineDocumentEndsTheStartUp)
{
    Program pd;
    const QString path = pd.dir() + "short.vlk";
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray::fromHex("0141")));
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    EXPECT_FALSE(app.InitInstance({path}, QLocale::Chinese, &store));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_TRUE(sink.boxes[0].text.contains(path));
    EXPECT_EQ(app.mainFrame(), nullptr);
}

TEST(DocumentWiring, ClosingAModifiedDocumentAsksFirst)
{
    Program pd;
    MemorySettingsStore store;
    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    CVelkApp app(pd.program());
    ASSERT_TRUE(app.InitInstance({}, QLocale::Chinese, &store));
    CMainFrame *frame = app.mainFrame();
    // A test that changed the record marks the document modified.
    frame->view().testHost().setModified();
    EXPECT_TRUE(frame->document().isModified());

    sink.answers = {MsgResult::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(sink.boxes[0].text, QStringLiteral("是否保存对 无标题 的修改？"));

    // A file dropped on the window goes through the same question.
    const QString path = writeDocument(pd, "dropped.vlk", SectionOutput, 3);
    sink.answers = {MsgResult::No};
    QMimeData dragged;
    dragged.setUrls({QUrl(QStringLiteral("https://example.org/other.vlk")), QUrl::fromLocalFile(path)});
    // The drag enters first: the toolkit hands the drop to the widget that took the drag.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(sink.boxes.size(), 2u);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("dropped.vlk - Orvalt"));
    EXPECT_EQ(frame->view().productRecord().number, 3);
    EXPECT_EQ(frame->view().displayPage, PageOutput);

    sink.boxes.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(sink.boxes.empty());
    app.ExitInstance(0);
}

} // namespace
