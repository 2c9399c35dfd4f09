/*
 * Builds the user's help page as one HTML string and shows it in a scrolling dialog. The texts sit
 * in a constant table as Chinese source strings, each heading paired with its paragraphs, and pass
 * through the application's translators only when the page is built. The dialog's constructor asks
 * for that string once, so the translators must be installed before the dialog is made. The table
 * order is the reading order of the page.
 */
#include "app/HelpPage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Must stay equal to the literal "HelpPage" in the QT_TRANSLATE_NOOP marks. Those marks need a
// literal because the translation tools read the source text, while the lookup at run time uses
// this constant. If the two differ, the lookup finds nothing and the page stays Chinese.
constexpr char kContext[] = "HelpPage";

// Both pointers refer to string literals, which live as long as the program, so nothing is copied
// or freed.
struct HelpSection {
    // The source text is also the lookup key: after a change of even one character the old
    // translation no longer matches, and this heading appears in Chinese until the translation is
    // updated too.
    const char *title; // Chinese source text of the heading
    // Goes into the page unescaped, so it brings its own paragraph tags and must write a less-than
    // sign as an entity: "PF 0.82 &lt; 0.90" reads as "PF 0.82 < 0.90" on the page. The same holds
    // for its translation.
    const char *body;  // Chinese source text of the paragraphs, as HTML
};

// The help page tells only what the program can do. A feature that starts to work adds its
// section here (or a paragraph to one) and the English text beside the others in
// resources/Orvalt_En.ts; a key named in a section must be one that works.
// clang-format off
const HelpSection kSections[] = {
    {QT_TRANSLATE_NOOP("HelpPage", "输入测试"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>按 F3（或工具栏上的输入测试按钮）测试镇流器的输入特性：电压、电流、功率、功率因数、频率，"
        "电压和电流的波形与频谱，以及总谐波失真。结果显示在输入特性页上（Ctrl+I）。"
        "总谐波失真按“测试”菜单“总谐波计算”中选定的 IEC 方法或 CSA 方法计算，改选方法时已有的结果立即重算。"
        "“观看”菜单的“宽频”决定输入电流是否包含高频部分。</p>"
        "<p>反复测试同一个稳定的镇流器时，电压、电流和功率显示最近四次读数的平均值；"
        "某次读数与前一次相差达到其自身大小的 5%、符号改变或为 0 时，平均重新开始。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "其他测试与连续测试"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>F4 测试启动特性，F5 测试输出特性，F6 先测输入特性再测输出特性，F7 依次测试启动、输出和输入特性；“测试”菜单的“输入启动特性”测试负载开关接通时的电源电压和冲击电流。"
        "启动、全性能和输入启动测试开始前先询问。启动测试时按窗口中的提示熄灭再点亮灯（输入启动测试为断开再接通负载开关）。测试进行中按 Esc 立即放弃测试，"
        "结果不变；组合测试中途失败时，已完成的各项结果保留。</p><p>工具栏的“开始”按钮连续重复“测试”菜单“连续测试”中选定的测试（启动后为输入特性），"
        "选择其中一项则立即开始连续测试该项，每次测试之后停 50 毫秒再测。按 F9 或工具栏的“停止”按钮随时停止，正在进行的测试照常完成。"
        "新建、打开文档和关闭窗口前，连续测试先停止。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "谐波、汇总和输入启动页"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>有输入测试结果时，Ctrl+H 显示谐波含量页：上面两行是输入的主要数值和波峰比，"
        "下面的表列出 0 到 39 次谐波的电压和电流相对基波的含量和有效值。"
        "“观看”菜单的“在谐波窗口显示 每瓦谐波电流”把电流两列换成每瓦输入功率的谐波电流（mA/W）；"
        "开着“宽频”时，页眉右侧有一个蓝色的“*”。</p>"
        "<p>F6 和 F7 之后（或文档同时有输入和输出结果时，“观看”菜单的“输入和输出特性”），"
        "一页上同时显示输入和输出的主要数值和波形。</p>"
        "<p>输入启动测试之后显示输入启动特性页：电源电压和冲击电流的波形与峰值，光标处的时间和电流写在方框中；"
        "在波形上按住鼠标左键拖动可以移动光标。“观看”菜单的“输入启动特性”回到这一页。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "通信口"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>测试主机接在电脑的串口上。“测试”菜单“通信口”中的 COM1 和 COM2 是仪器原有的两个端口名，"
        "每个名字对应这台电脑上的一个串口设备：未另选时 COM1 为 /dev/ttyS0，COM2 为 /dev/ttyS1。"
        "同一子菜单中的“设备...”对话框列出系统找到的串口设备（/dev/ttyS*，USB 转串口 /dev/ttyUSB* 和 /dev/ttyACM*），"
        "也可以输入其他路径，并显示每个端口名当前使用的设备及其来源；所选设备立即生效并保存在设置中。</p>"
        "<p>启动时加 --com1 设备 或 --com2 设备，本次运行改用该设备；加 --simulate 则连接内置的模拟主机，"
        "没有仪器也能练习。</p>"
        "<p>在 Linux 上，串口设备属于一个用户组（通常是 dialout），不在该组中的用户打不开端口："
        "“通讯口可能已被其它设备使用!”的提示框下面一行写明设备和原因。加入该组一次（sudo usermod -aG dialout 用户名）"
        "并重新登录即可。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "文档"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>一个文档（.vlk）保存一个产品的产品记录和测试结果。Ctrl+N 新建（保留产品记录，清除测试结果），"
        "Ctrl+O 打开（把文件拖到窗口上也可以），Ctrl+S 保存，“另存为”保存为新文件。"
        "每次保存都先显示产品记录对话框；未命名的文档先选择文件，再显示产品记录对话框。"
        "文档有改动时，新建、打开和关闭窗口前会询问是否保存。“文件”菜单的“导出数据...”把文档的数据存为 JSON 或 CSV 文件。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "历史记录"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>每次完成的测试（包括连续测试）都记入测试结果历史记录：时间、测试项目、产品型号和编号、制造厂商、检定员、"
        "通信口、校准文件的校验和、主要测试结果，以及保存结果的文档。“观看”菜单的“历史记录...”按型号、编号和日期查找，单击列标题排序，双击一行打开保存它的文档，“导出 CSV...”把显示的各行存为 CSV 文件。</p>"
        "<p>历史记录默认保存在本机的 SQLite 数据库中；设置文件的 History 一节可以改用工厂的 PostgreSQL 服务器，"
        "密码取自环境变量 ORVALT_DB_PASSWORD 或 ~/.pgpass。数据库无法写入时，结果先保存在本机，可以写入时自动补写，状态栏只提示一次。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "合格率与过程能力"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>历史记录窗口的“统计”页按型号模式（同限值文件的 * 和 ?）、工位、测试项目和时间范围（本班、今天、最近 7 天，或起止时间；班次的开始时间在设置文件的 Statistics 一节 shifts 键中，默认 06:00、14:00、22:00）统计：测试数、合格数、不合格数、未判定数、合格率和一次合格率，不合格项的排列图，各限值量的个数、平均值、标准差、最小值、最大值、Cp 和 Cpk，以及所选量的直方图（带限值线）和运行图（带平均值和 ±3σ 控制限，超出的点标为红色）。“导出 PNG...”保存图表，“导出 CSV...”保存统计数字。orvalt --stats 把同样的数字以 JSON 格式写出。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "产品记录"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>有测试结果后，Ctrl+M 编辑产品记录：型号、编号、制造厂商、环境温度和湿度、检定员和核验员。"
        "在对话框中改动了内容，文档就成为已修改。Ctrl+A 把产品编号加一，准备测试下一个产品。"
        "状态栏右侧显示当前产品的型号和编号。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "验收限值"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>每次测试后，页面下方的判定条显示合格（绿色）或不合格（红色），并列出超出限值的项目及其数值和限值，"
        "例如“PF 0.82 &lt; 0.90”；状态栏显示同样的判定。测试按当前产品型号的限值判定；没有该型号的限值时按默认限值判定，"
        "默认限值最初只作谐波预检。限值文件存在但有误（例如多了一个逗号）时不作任何判定：判定条以琥珀色显示“未判定”"
        "和文件出错的位置，直到修正该文件。</p>"
        "<p>“编辑”菜单的“验收限值...”为每种产品型号设置限值：每项限值可以只设最小值、只设最大值或两者都设，"
        "空白表示无此限值；型号中的“*”代表任意多个字符，“?”代表一个字符。限值保存在设置文件旁的 Orvalt-limits.json 中。</p>"
        "<p>谐波预检按照明设备的谐波限值检查输入电流：25 W 以上按相对基波的百分比，5 W 至 25 W 按每瓦限值，"
        "或按 3 次、5 次谐波与电流脉冲相位，5 W 以下不适用。它只是根据一帧测量数据所作的参考判断，不是符合性测量。"
        "判定不改变任何测量值、文档和打印的报告。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "打印报告"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>有测试结果后，Ctrl+P 打印测试报告，Ctrl+Alt+Shift+P 打印预览，“文件”菜单的“导出PDF...”把报告存为 PDF 文件。"
        "每次都先显示产品记录对话框，报告的页脚印出其中的内容；勾选“打印时直接打印检定员、核验员名称及测试日期”时"
        "印出两人的名字和当天的日期，否则留出空白供手写。报告按文档中的结果分页：输入特性两页，输出特性、启动特性、"
        "输入启动特性各一页，同时有输入和输出结果时最后一页是输入输出特性综合报告。"
        "打印对话框可以选择任何打印机，也可以打印到 PDF 文件；在打印预览中用“页面设置”选择的纸张也用于导出的 PDF 文件。</p>"
        "<p>不打开窗口：orvalt --pdf 输出.pdf 文档.vlk 把文档的报告写入 PDF 文件，"
        "orvalt --print 文档.vlk 在默认打印机上打印。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "批量测试"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>生产线上可以不打开窗口测试：orvalt --batch input,output --com1 /dev/ttyUSB0 --product type=T8-36W number=17 "
        "--save 产品.vlk --pdf 产品.pdf --json 产品.json 依次运行列出的测试（input、output、start、input-start、io、full），"
        "把提示和消息写到标准错误输出，测试前的询问一律回答“是”；启动测试时按提示熄灭再点亮灯。"
        "产品记录取自设置，--product 改动其中的字段。每项完成的测试都记入历史记录。"
        "退出状态：0 表示全部成功，1 表示有测试失败，2 表示命令行有误，3 表示有测试不符合验收限值，4 表示限值文件有误、测试未判定。"
        "orvalt --help 列出全部选项。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "工位模式"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>“观看”菜单的“工位模式”（或启动时加 --station）用于生产线：先输入一次操作员姓名，它作为每个产品记录的检定员显示在状态栏上，单击即可更换。之后扫描（或输入后按回车）产品编码，例如 T8-36W;1042，或只有编号 1042（沿用当前型号）：程序设定型号和编号，运行设置中 Station 一节 tests 列出的测试（默认 input），在页面上方以大字显示合格（绿色）、不合格（红色，并列出超出限值的项目）或未判定（琥珀色），不合格时响一声。结果不经任何对话框保存到 folder 中的 型号/日期/编号.vlk，同一产品再测时保存为 编号-2.vlk，不覆盖以前的文件；pdf=1 时在旁边写入报告的 PDF 文件，print=1 时打印报告。再次扫描测过的产品时，判定上方显示上次的判定和时间。</p>"
        "<p>编码不符合 scanPattern 时以红色显示原因并响一声，不作测试。通讯失败时显示“未测试”和原因，不保存任何文件；文档、报告或打印失败时以红色显示原因，按“确定，继续”之后才能扫描下一个产品。再选一次“工位模式”回到普通窗口。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "语言"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>“帮助”菜单中的“中文版”和“英文版”选择下次启动时的语言，需要重新启动软件。"
        "选择保存在程序目录的 set.lang 中；程序目录不能写入时（例如安装后的程序），保存在用户自己的配置目录中。"
        "系统语言不是中文时，程序总是以英文启动。</p>")},
    {QT_TRANSLATE_NOOP("HelpPage", "帮助"),
     QT_TRANSLATE_NOOP("HelpPage",
        "<p>F1 显示本页。Shift+F1 后单击一个按钮或菜单项，可查看它的说明；"
        "鼠标停在按钮上时，状态栏也显示它的说明。</p>")},
};
// clang-format on

QString translated(const char *text)
{
    // Returns the source text itself when no installed translator knows it, which is how a run in
    // Chinese gets its page without a translation file.
    return QCoreApplication::translate(kContext, text);
}

} // namespace

// Translates anew on each call and keeps no cached copy, so the result follows the translators
// installed at that moment.
QString HelpPageHtml()
{
    // The two-argument arg() fills both places in one pass. With two chained calls, a "%2" inside
    // the translated title would be taken for the second place.
    QString html =
        QStringLiteral("<h3>%1</h3><p>%2</p>")
            .arg(translated(QT_TRANSLATE_NOOP("HelpPage", "Orvalt 电子镇流器测试仪")),
                 translated(QT_TRANSLATE_NOOP(
                     "HelpPage", "Orvalt 通过串口（19200 波特）控制测试主机，测量电子镇流器，显示测试结果，"
                                 "并把一个产品的结果保存为 .vlk 文档。本页说明目前可以使用的功能。")));
    // Here %2 has no paragraph tags around it, unlike the introduction above, because a section's
    // body may hold several paragraphs and already carries their tags.
    for (const HelpSection &section : kSections)
        html += QStringLiteral("<h4>%1</h4>%2").arg(translated(section.title), translated(section.body));
    return html;
}

// The child widgets get this dialog as parent, so Qt deletes them with it.
HelpDialog::HelpDialog(QWidget *parent) : QDialog(parent)
{
    // tr() looks the title up under a class context and not under kContext, so its translation is
    // kept apart from the page's texts.
    setWindowTitle(tr("Orvalt 帮助"));
    // Clears just the title bar's question-mark hint and keeps the other flags. Changing flags
    // hides a window that is already visible, so this belongs before the dialog is shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *browser = new QTextBrowser(this);
    browser->setHtml(HelpPageHtml());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The standard Close button has the reject role, so the box emits rejected() and not
    // accepted(). Without this connection the button would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Added first, so it stands above the buttons; it takes the spare height when the dialog
    // grows.
    layout->addWidget(browser);
    layout->addWidget(buttons);
    // A starting size only: the user can enlarge the dialog, and text that does not fit is
    // scrolled by the browser.
    resize(560, 460);
}
