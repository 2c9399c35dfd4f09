#include "app/HelpPage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

QString HelpPageHtml()
{
    return QCoreApplication::translate(
        "HelpPage",
        "<h3>Orvalt 电子镇流器测试仪</h3>"
        "<p>Orvalt 通过串口（19200 波特）控制测试主机，测量镇流器的输入特性、输出特性、启动特性和输入启动特性，"
        "显示结果页，打印测试报告，并把一个产品的结果保存为 .vlk 文档。</p>"
        "<h4>测试</h4>"
        "<p>F3 输入特性，F4 启动特性，F5 输出特性，F6 输入+输出，F7 启动+输出+输入，F9 停止连续测试。"
        "连续测试在“测试”菜单的“连续测试”子菜单中开始。通信口在“测试”菜单的“通信口”子菜单中选择。</p>"
        "<h4>观看</h4>"
        "<p>Ctrl+I 输入特性，Ctrl+T 启动特性，Ctrl+R 输出特性，Ctrl+H 谐波含量。只有测过的部分才能观看。</p>"
        "<h4>文档与打印</h4>"
        "<p>Ctrl+N 新建，Ctrl+O 打开，Ctrl+S 保存，Ctrl+P 打印。Ctrl+M 编辑产品记录，Ctrl+A 产品编号加一。</p>"
        "<h4>语言</h4>"
        "<p>“帮助”菜单中的“中文版”和“英文版”选择下次启动时的语言，需要重新启动软件。</p>"
        "<p>Shift+F1 后单击一个按钮或菜单项，可查看它的说明。</p>");
}

HelpDialog::HelpDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Orvalt 帮助"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *browser = new QTextBrowser(this);
    browser->setHtml(HelpPageHtml());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    resize(520, 420);
}
