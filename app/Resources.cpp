/*
 * Holds the menu bar, the shortcut keys, the tool bar and the command prompts as constant tables,
 * and hands them out as views or as translated text. Command ids tie the tables together: the id
 * in a menu row, a key row or a tool-bar slot is also the key under which PromptString finds the
 * prompt. The tables store untranslated literals that QT_TRANSLATE_NOOP only marks for the
 * translation tools; the lookup happens on each call, so the result follows the translators
 * installed at that moment. A prompt goes through PromptString first and is then split by
 * FlyByText and ToolTipText.
 */
#include "app/Resources.h"

#include "control/CommandIds.h"

#include <QCoreApplication>

namespace {
using K = MenuKind;

// clang-format off
const MenuEntry kMenu[] = {
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "文件(&F)")},
    {K::Item, Cmd::FileNew, QT_TRANSLATE_NOOP("Menu", "新建(&N)\tCtrl+N")},
    {K::Item, Cmd::FileOpen, QT_TRANSLATE_NOOP("Menu", "打开(&O)...\tCtrl+O")},
    {K::Item, Cmd::FileSave, QT_TRANSLATE_NOOP("Menu", "保存(&S)\tCtrl+S")},
    {K::Item, Cmd::FileSaveAs, QT_TRANSLATE_NOOP("Menu", "另存为(&A)...")},
    {K::Item, Cmd::FileExport, QT_TRANSLATE_NOOP("Menu", "导出数据...")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::FilePrint, QT_TRANSLATE_NOOP("Menu", "打印(&P)...\tCtrl+P")},
    {K::Item, Cmd::FilePrintPreview, QT_TRANSLATE_NOOP("Menu", "打印预览")},
    {K::Item, Cmd::FileExportPdf, QT_TRANSLATE_NOOP("Menu", "导出PDF...")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::AppExit, QT_TRANSLATE_NOOP("Menu", "退出(&X)\tALT+X")},
    {K::End, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "测试(&T)")},
    {K::Item, Cmd::TestInput, QT_TRANSLATE_NOOP("Menu", "输入特性(&I)\tF3")},
    {K::Item, Cmd::TestStart, QT_TRANSLATE_NOOP("Menu", "启动特性(&S)\tF4")},
    {K::Item, Cmd::TestOutput, QT_TRANSLATE_NOOP("Menu", "输出特性(&R)\tF5")},
    {K::Item, Cmd::TestInputOutput, QT_TRANSLATE_NOOP("Menu", "输入+输出(&N)\tF6")},
    {K::Item, Cmd::TestFull, QT_TRANSLATE_NOOP("Menu", "启动+输出+输入(&T)\tF7")},
    {K::Item, Cmd::TestInputStart, QT_TRANSLATE_NOOP("Menu", "输入启动特性(&U)")},
    {K::Item, Cmd::MakeGolden, QT_TRANSLATE_NOOP("Menu", "设为标准样品")},
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "总谐波计算")},
    {K::Item, Cmd::ThdIec, QT_TRANSLATE_NOOP("Menu", "IEC方法")},
    {K::Item, Cmd::ThdCsa, QT_TRANSLATE_NOOP("Menu", "CSA方法")},
    {K::End, 0, nullptr},
    {K::Separator, 0, nullptr},
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "连续测试(&C)")},
    {K::Item, Cmd::ContinuousInput, QT_TRANSLATE_NOOP("Menu", "输入特性")},
    {K::Item, Cmd::ContinuousOutput, QT_TRANSLATE_NOOP("Menu", "输出特性")},
    {K::Item, Cmd::ContinuousInputOutput, QT_TRANSLATE_NOOP("Menu", "输入+输出")},
    {K::End, 0, nullptr},
    {K::Item, Cmd::StopContinuous, QT_TRANSLATE_NOOP("Menu", "停止连续测试\tF9")},
    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "通信口(&P)")},
    {K::Item, Cmd::PortCom1, QT_TRANSLATE_NOOP("Menu", "COM&1")},
    {K::Item, Cmd::PortCom2, QT_TRANSLATE_NOOP("Menu", "COM&2")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::PortDevices, QT_TRANSLATE_NOOP("Menu", "设备(&D)...")},
    {K::End, 0, nullptr},
    {K::End, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "观看(&V)")},
    {K::Item, Cmd::ViewInput, QT_TRANSLATE_NOOP("Menu", "输入特性(&I)\tCtrl+I")},
    {K::Item, Cmd::ViewStart, QT_TRANSLATE_NOOP("Menu", "启动特性(&T)\tCtrl+T")},
    {K::Item, Cmd::ViewOutput, QT_TRANSLATE_NOOP("Menu", "输出特性(&R)\tCtrl+R")},
    {K::Item, Cmd::ViewInputOutput, QT_TRANSLATE_NOOP("Menu", "输入和输出特性(W)\tCtrl+W")},
    {K::Item, Cmd::ViewInputStart, QT_TRANSLATE_NOOP("Menu", "输入启动特性(&P)")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::ViewHarmonics, QT_TRANSLATE_NOOP("Menu", "谐波含量(&H)\tCtrl+H")},
    {K::Item, Cmd::ShowMAW, QT_TRANSLATE_NOOP("Menu", "在谐波窗口显示 每瓦谐波电流(&S)")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::WideBand, QT_TRANSLATE_NOOP("Menu", "宽频(K)")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::ViewHistory, QT_TRANSLATE_NOOP("Menu", "历史记录...")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::StationMode, QT_TRANSLATE_NOOP("Menu", "工位模式")},
    {K::End, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "编辑(&E)")},
    {K::Item, Cmd::ProductRecord, QT_TRANSLATE_NOOP("Menu", "产品记录(&M)\tCTRL+M")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::NumberPlusOne, QT_TRANSLATE_NOOP("Menu", "编号加一(&A)\t CTRL+A")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::AcceptanceLimits, QT_TRANSLATE_NOOP("Menu", "验收限值...")},
    {K::Item, Cmd::EngineerLock, QT_TRANSLATE_NOOP("Menu", "锁定工程师权限")},
    {K::End, 0, nullptr},

    {K::Popup, 0, QT_TRANSLATE_NOOP("Menu", "帮助(&H)")},
    {K::Item, Cmd::Help, QT_TRANSLATE_NOOP("Menu", "帮助主题(&H)\tF1")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::LangChinese, QT_TRANSLATE_NOOP("Menu", "中文版")},
    {K::Item, Cmd::LangEnglish, QT_TRANSLATE_NOOP("Menu", "英文版")},
    {K::Separator, 0, nullptr},
    {K::Item, Cmd::AppAbout, QT_TRANSLATE_NOOP("Menu", "关于Orvalt(&A)...")},
    {K::End, 0, nullptr},
};
// clang-format on

// clang-format off
constexpr Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_A, Cmd::NumberPlusOne},
    {Qt::CTRL | Qt::Key_H, Cmd::ViewHarmonics},
    {Qt::CTRL | Qt::Key_I, Cmd::ViewInput},
    {Qt::CTRL | Qt::Key_M, Cmd::ProductRecord},
    {Qt::CTRL | Qt::Key_N, Cmd::FileNew},
    {Qt::CTRL | Qt::Key_O, Cmd::FileOpen},
    {Qt::CTRL | Qt::Key_P, Cmd::FilePrint},
    {Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P, Cmd::FilePrintPreview},
    {Qt::CTRL | Qt::Key_R, Cmd::ViewOutput},
    {Qt::CTRL | Qt::Key_S, Cmd::FileSave},
    {Qt::CTRL | Qt::Key_T, Cmd::ViewStart},
    {QKeyCombination(Qt::Key_F1), Cmd::Help},
    {Qt::SHIFT | Qt::Key_F1, Cmd::ContextHelp},
    {QKeyCombination(Qt::Key_F3), Cmd::TestInput},
    {QKeyCombination(Qt::Key_F4), Cmd::TestStart},
    {QKeyCombination(Qt::Key_F5), Cmd::TestOutput},
    {QKeyCombination(Qt::Key_F6), Cmd::TestInputOutput},
    {QKeyCombination(Qt::Key_F7), Cmd::TestFull},
    {QKeyCombination(Qt::Key_F9), Cmd::StopContinuous},
};
// clang-format on

// clang-format off
const int kToolBar[] = {
    Cmd::FileNew, Cmd::FileOpen, Cmd::FileSaveAs, 0,
    Cmd::TestInput, Cmd::TestOutput, Cmd::TestStart, Cmd::TestInputOutput, Cmd::TestFull, 0,
    Cmd::StartContinuous, Cmd::StopContinuous, 0,
    Cmd::ViewInput, Cmd::ViewOutput, Cmd::ViewStart, Cmd::ViewInputOutput, Cmd::ViewHarmonics, 0,
    Cmd::ProductRecord, Cmd::NumberPlusOne, 0,
    Cmd::FilePrint, Cmd::AppAbout,
};
// clang-format on

struct Prompt {
    // The command this prompt belongs to. PromptString takes the first row that matches, so a
    // second row with the same id would never be reached.
    int id;
    // Source text and translation key in one. An edit to the Chinese wording, even to its
    // punctuation or its line break, needs the same edit in the translation, or the lookup misses
    // and the Chinese text is shown. The translated text must keep the "\n" as well, because the
    // split is done after translation.
    const char *text;
};

// clang-format off
const Prompt kPrompts[] = {
    {Cmd::FileNew, QT_TRANSLATE_NOOP("Strings", "创建一个新文档\n新建")},
    {Cmd::FileOpen, QT_TRANSLATE_NOOP("Strings", "打开一个已存在的文档\n打开")},
    {Cmd::FileSave, QT_TRANSLATE_NOOP("Strings", "存储当前文档\n保存")},
    {Cmd::FileSaveAs, QT_TRANSLATE_NOOP("Strings", "用一新文件名存储当前文档\n另存为")},
    {Cmd::FileExport, QT_TRANSLATE_NOOP("Strings", "把当前文档的数据导出为 JSON 或 CSV 文件\n导出数据")},
    {Cmd::FilePrint, QT_TRANSLATE_NOOP("Strings", "打印当前文档\n打印")},
    {Cmd::FilePrintPreview, QT_TRANSLATE_NOOP("Strings", "按打印的样子显示当前文档\n打印预览")},
    {Cmd::FileExportPdf, QT_TRANSLATE_NOOP("Strings", "把当前文档的测试报告存为 PDF 文件\n导出PDF")},
    {Cmd::AppAbout, QT_TRANSLATE_NOOP("Strings", "显示程序信息、版本号与版权\n关于")},
    {Cmd::AppExit, QT_TRANSLATE_NOOP("Strings", "退出应用程序\n退出")},
    {Cmd::ContextHelp, QT_TRANSLATE_NOOP("Strings", "选择要寻求帮助的对象")},
    {Cmd::Help, QT_TRANSLATE_NOOP("Strings", "显示本程序的帮助页\n帮助主题")},
    {Cmd::LangChinese, QT_TRANSLATE_NOOP("Strings", "中文版，需要重新启动软件")},
    {Cmd::LangEnglish, QT_TRANSLATE_NOOP("Strings", "英文版，需要重新启动软件")},
    {Cmd::TestInput, QT_TRANSLATE_NOOP("Strings", "仅测试输入特性\n输入测试")},
    {Cmd::TestStart, QT_TRANSLATE_NOOP("Strings", "仅测试启动特性\n启动测试")},
    {Cmd::TestOutput, QT_TRANSLATE_NOOP("Strings", "仅测试输出特性\n输出测试")},
    {Cmd::TestInputOutput, QT_TRANSLATE_NOOP("Strings", "测试输入特性与输出特性\n输入、输出测试")},
    {Cmd::TestFull, QT_TRANSLATE_NOOP("Strings", "测试输入特性、启动特性与输出特性\n全性能测试")},
    {Cmd::TestInputStart, QT_TRANSLATE_NOOP("Strings", "仅测试输入启动特性\n输入启动测试")},
    {Cmd::StartContinuous, QT_TRANSLATE_NOOP("Strings", "开始连续测试\n开始")},
    {Cmd::StopContinuous, QT_TRANSLATE_NOOP("Strings", "停止连续测试\n停止")},
    {Cmd::ContinuousInput, QT_TRANSLATE_NOOP("Strings", "连续测试输入特性")},
    {Cmd::ContinuousOutput, QT_TRANSLATE_NOOP("Strings", "连续测试输出特性")},
    {Cmd::ContinuousInputOutput, QT_TRANSLATE_NOOP("Strings", "连续测试输入、输出特性")},
    {Cmd::WideBand, QT_TRANSLATE_NOOP("Strings", "选中则在输入特性中保留高频电流,否则去掉.")},
    {Cmd::ThdIec, QT_TRANSLATE_NOOP("Strings", "IEC方法测试总谐波\nIEC方法")},
    {Cmd::ThdCsa, QT_TRANSLATE_NOOP("Strings", "CSA方法测试总谐波\nCSA方法")},
    {Cmd::ShowMAW, QT_TRANSLATE_NOOP("Strings", "在谐波窗口显示 每瓦谐波电流")},
    {Cmd::PortDevices, QT_TRANSLATE_NOOP("Strings", "选择COM1和COM2对应的串口设备\n串口设备")},
    {Cmd::ViewInput, QT_TRANSLATE_NOOP("Strings", "观看输入特性报告\n输入报告")},
    {Cmd::ViewHarmonics, QT_TRANSLATE_NOOP("Strings", "观看谐波含量报告\n谐波含量报告")},
    {Cmd::ViewStart, QT_TRANSLATE_NOOP("Strings", "观看启动特性报告\n启动报告")},
    {Cmd::ViewOutput, QT_TRANSLATE_NOOP("Strings", "观看输出特性报告\n输出报告")},
    {Cmd::ViewInputOutput, QT_TRANSLATE_NOOP("Strings", "同时观看输入与输出的主要参数\n输入、输出报告")},
    {Cmd::ViewHistory, QT_TRANSLATE_NOOP("Strings", "按型号、编号和日期查找所有测试结果\n历史记录")},
    {Cmd::ViewInputStart, QT_TRANSLATE_NOOP("Strings", "观看输入启动特性报告\n输入启动报告")},
    {Cmd::ProductRecord, QT_TRANSLATE_NOOP("Strings", "记录产品的型号、编号、厂商等\n记录产品特征")},
    {Cmd::NumberPlusOne, QT_TRANSLATE_NOOP("Strings", "产品编号加一\n产品编号加一")},
    {Cmd::AcceptanceLimits, QT_TRANSLATE_NOOP("Strings", "为每种产品型号设置验收限值和谐波预检\n验收限值")},
    {Cmd::StationMode, QT_TRANSLATE_NOOP("Strings", "扫描产品编码即测试、判定并保存，每个产品无需对话框\n工位模式")},
    {Cmd::MakeGolden, QT_TRANSLATE_NOOP("Strings", "把当前的测试结果设为其产品型号的标准样品\n设为标准样品")},
    {Cmd::EngineerLock, QT_TRANSLATE_NOOP("Strings", "结束工程师权限，受保护的命令重新需要工程师密码\n锁定")},
};
// clang-format on
} // namespace

// The rows form a tree written flat: a Popup row opens a level, the rows after it belong to that
// level, and an End row closes it. In the test menu the row "总谐波计算" opens a second level, two
// items follow, its End returns to the test menu, and a later End closes that menu too. Popup and
// End rows must therefore balance, or the rows that follow land in the wrong menu. The last End
// closes the help menu; no extra row marks the end of the table, since the span carries its
// length.
std::span<const MenuEntry> MainMenu()
{
    return kMenu;
}

// A new shortcut needs a row here besides the key name after the tab in its menu text, which binds
// nothing. Combinations with a modifier form a QKeyCombination by themselves, while a bare key
// such as F1 has to be wrapped, as that constructor is explicit. Each combination should stay
// unique in the table, as one key can stand for one command only.
std::span<const Accelerator> Accelerators()
{
    return kAccelerators;
}

// The zeros stand between groups, with none at either end. The order is the order on screen and
// differs from the menu's: output comes before start here. A button needs no menu row;
// StartContinuous is in this table and not in the menu. Like the other two views, the span points
// at an array that lives as long as the program, so callers may keep it.
std::span<const int> ToolBarButtons()
{
    return kToolBar;
}

// Searches the table from the top and translates the matching row on the spot. A command without a
// row, such as PortCom1, gives an empty string, which FlyByText and ToolTipText both turn into an
// empty string again.
QString PromptString(int id)
{
    for (const Prompt &p : kPrompts)
        if (p.id == id)
            return QCoreApplication::translate(kStringContext, p.text);
    return {};
}

// Expects the translated prompt, not an id. For "创建一个新文档\n新建" the break is at index 7, so the
// first seven characters are returned. A prompt without a break, such as that of ContextHelp, is
// returned whole.
QString FlyByText(const QString &prompt)
{
    const qsizetype cut = prompt.indexOf('\n');
    return cut < 0 ? prompt : prompt.left(cut);
}

// Takes what follows the first break: with the break at index 7 the tool tip starts at index 8,
// which gives "新建". Without a break the result is empty rather than the whole prompt, so the long
// status text does not turn up as a tool tip.
QString ToolTipText(const QString &prompt)
{
    const qsizetype cut = prompt.indexOf('\n');
    return cut < 0 ? QString() : prompt.mid(cut + 1);
}

// The macro yields the plain literal and marks it under "Strings", which has to be the same word
// as kStringContext for the lookup to find it.
QString ReadyText()
{
    return QCoreApplication::translate(kStringContext, QT_TRANSLATE_NOOP("Strings", "就绪"));
}

// The text must be passed exactly as it stands in the table, with its "&" and its tab, because the
// whole string is the translation key. "输入特性(&I)\tF3", "输入特性(&I)\tCtrl+I" and "输入特性" are thus
// three keys, each needing its own translation. Separator and End rows have a null text, so this
// is meant for Popup and Item rows.
QString MenuText(const char *text)
{
    return QCoreApplication::translate(kMenuContext, text);
}
