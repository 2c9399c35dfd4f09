<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Orvalt</source>
        <translation>About Orvalt</translation>
    </message>
    <message>
        <source>Orvalt %1 版</source>
        <translation>Orvalt Version %1</translation>
    </message>
    <message>
        <source>版权所有 (C) 2026</source>
        <translation>Copyright (C) 2026</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CProductRecordDialog</name>
    <message>
        <source>产品记录</source>
        <translation>Product Record</translation>
    </message>
    <message>
        <source>产品型号</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>产品编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>制造厂商</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>环境温度</source>
        <translation>Temp.</translation>
    </message>
    <message>
        <source>环境湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>检  定  员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>核  验  员</source>
        <translation>Inspector</translation>
    </message>
    <message>
        <source>打印时直接打印检定员、核验员名称及测试日期</source>
        <translation>Print the names and the test date</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>℃</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
</context>
<context>
    <name>CVelkView</name>
    <message>
        <source>电压真有效值</source>
        <translation>Voltage (rms)</translation>
    </message>
    <message>
        <source>电流真有效值</source>
        <translation>Current (rms)</translation>
    </message>
    <message>
        <source>  功    率</source>
        <translation>  Power</translation>
    </message>
    <message>
        <source>  功率因数</source>
        <translation>  Power Factor</translation>
    </message>
    <message>
        <source>   频   率</source>
        <translation>   Frequency</translation>
    </message>
    <message>
        <source>频带宽度</source>
        <translation>Bandwidth</translation>
    </message>
    <message>
        <source>电压和电流波形</source>
        <translation>Voltage and Current Waveforms</translation>
    </message>
    <message>
        <source>电压频谱</source>
        <translation>Voltage Spectrum</translation>
    </message>
    <message>
        <source>电流频谱</source>
        <translation>Current Spectrum</translation>
    </message>
    <message>
        <source>输入启动电压电流波形</source>
        <translation>Input Start Waveforms</translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>Orvalt 帮助</source>
        <translation>Orvalt Help</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>工位模式</source>
        <translation>Station mode</translation>
    </message>
    <message>
        <source>&lt;p&gt;“观看”菜单的“工位模式”（或启动时加 --station）用于生产线：先输入一次操作员姓名，它作为每个产品记录的检定员显示在状态栏上，单击即可更换。之后扫描（或输入后按回车）产品编码，例如 T8-36W;1042，或只有编号 1042（沿用当前型号）：程序设定型号和编号，运行设置中 Station 一节 tests 列出的测试（默认 input），在页面上方以大字显示合格（绿色）、不合格（红色，并列出超出限值的项目）或未判定（琥珀色），不合格时响一声。结果不经任何对话框保存到 folder 中的 型号/日期/编号.vlk，同一产品再测时保存为 编号-2.vlk，不覆盖以前的文件；pdf=1 时在旁边写入报告的 PDF 文件，print=1 时打印报告。再次扫描测过的产品时，判定上方显示上次的判定和时间。&lt;/p&gt;&lt;p&gt;编码不符合 scanPattern 时以红色显示原因并响一声，不作测试。通讯失败时显示“未测试”和原因，不保存任何文件；文档、报告或打印失败时以红色显示原因，按“确定，继续”之后才能扫描下一个产品。再选一次“工位模式”回到普通窗口。&lt;/p&gt;</source>
        <translation>&lt;p&gt;The View menu&apos;s Station mode (or --station at start-up) is for a production line: the operator&apos;s name is asked once; it is every unit&apos;s inspector and shows in the status bar, where one click changes it. Then scan (or type and press Enter) a unit&apos;s code, such as T8-36W;1042, or the number 1042 alone (the current type stays): the program sets the type and number, runs the tests listed under tests in the settings&apos; Station section (input by default) and shows the verdict in large letters over the pages: PASS (green), FAIL (red, with the items outside their limits) or NOT JUDGED (amber), with a short sound for FAIL. The unit is saved without a dialog in folder as TYPE/DATE/NUMBER.vlk; a unit tested again gets NUMBER-2.vlk, and no earlier file is overwritten; with pdf=1 its report is written beside it as a PDF file, with print=1 it is printed. A unit scanned again shows its last verdict and its time above the new one.&lt;/p&gt;&lt;p&gt;A code that does not fit scanPattern is refused in red with a sound, and nothing is tested. A failed transfer shows NOT TESTED with the reason and keeps no file; a document, report or print that fails is shown in red, and the next unit can be scanned only after OK, go on. Choosing Station mode again gives the ordinary window back.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>输入测试</source>
        <translation>Input test</translation>
    </message>
    <message>
        <source>&lt;p&gt;按 F3（或工具栏上的输入测试按钮）测试镇流器的输入特性：电压、电流、功率、功率因数、频率，电压和电流的波形与频谱，以及总谐波失真。结果显示在输入特性页上（Ctrl+I）。总谐波失真按“测试”菜单“总谐波计算”中选定的 IEC 方法或 CSA 方法计算，改选方法时已有的结果立即重算。“观看”菜单的“宽频”决定输入电流是否包含高频部分。&lt;/p&gt;&lt;p&gt;反复测试同一个稳定的镇流器时，电压、电流和功率显示最近四次读数的平均值；某次读数与前一次相差达到其自身大小的 5%、符号改变或为 0 时，平均重新开始。&lt;/p&gt;</source>
        <translation>&lt;p&gt;F3 (or the Input Test button of the tool bar) tests the ballast&apos;s input characteristics: voltage, current, power, power factor and frequency, the waveforms and spectra of voltage and current, and the total harmonic distortion. The results are shown on the input page (Ctrl+I). The total harmonic distortion is computed by the IEC method or the CSA method, as chosen under Test › Total Harmonic Distortion; choosing the other method computes the results shown again at once. View › Wide Band decides whether the input current includes its high-frequency part.&lt;/p&gt;&lt;p&gt;Repeated tests of a steady ballast show the voltage, current and power as the mean of the last four readings; a reading that differs from the one before by 5 % of its own size or more, changes sign, or is 0 starts the mean afresh.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>其他测试与连续测试</source>
        <translation>Other tests and continuous testing</translation>
    </message>
    <message>
        <source>&lt;p&gt;F4 测试启动特性，F5 测试输出特性，F6 先测输入特性再测输出特性，F7 依次测试启动、输出和输入特性；“测试”菜单的“输入启动特性”测试负载开关接通时的电源电压和冲击电流。启动、全性能和输入启动测试开始前先询问。启动测试时按窗口中的提示熄灭再点亮灯（输入启动测试为断开再接通负载开关）。测试进行中按 Esc 立即放弃测试，结果不变；组合测试中途失败时，已完成的各项结果保留。&lt;/p&gt;&lt;p&gt;工具栏的“开始”按钮连续重复“测试”菜单“连续测试”中选定的测试（启动后为输入特性），选择其中一项则立即开始连续测试该项，每次测试之后停 50 毫秒再测。按 F9 或工具栏的“停止”按钮随时停止，正在进行的测试照常完成。新建、打开文档和关闭窗口前，连续测试先停止。&lt;/p&gt;</source>
        <translation>&lt;p&gt;F4 tests the start characteristics, F5 the output characteristics, F6 the input and then the output characteristics, F7 the start, output and input characteristics; Test › Input Start Characteristics measures the mains voltage and the inrush current when the load switch closes. The start, full and input-start tests ask before they begin. During the start tests, switch the lamp off and on again as the prompt in the window says (the load switch, for the input-start test). Esc gives up a running test at once and the results stay as they were; a combined test that fails part-way keeps the results of the steps it completed.&lt;/p&gt;&lt;p&gt;The tool bar&apos;s Start button repeats the test chosen under Test › Continuous Testing (the input test after start-up); choosing one of its items starts repeating that test at once. A pause of 50 ms follows every test. F9 or the tool bar&apos;s Stop button ends the repetition at any time; a test under way still ends normally. New, Open and closing the window end it first.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>谐波、汇总和输入启动页</source>
        <translation>Harmonics, summary and input start pages</translation>
    </message>
    <message>
        <source>&lt;p&gt;有输入测试结果时，Ctrl+H 显示谐波含量页：上面两行是输入的主要数值和波峰比，下面的表列出 0 到 39 次谐波的电压和电流相对基波的含量和有效值。“观看”菜单的“在谐波窗口显示 每瓦谐波电流”把电流两列换成每瓦输入功率的谐波电流（mA/W）；开着“宽频”时，页眉右侧有一个蓝色的“*”。&lt;/p&gt;&lt;p&gt;F6 和 F7 之后（或文档同时有输入和输出结果时，“观看”菜单的“输入和输出特性”），一页上同时显示输入和输出的主要数值和波形。&lt;/p&gt;&lt;p&gt;输入启动测试之后显示输入启动特性页：电源电压和冲击电流的波形与峰值，光标处的时间和电流写在方框中；在波形上按住鼠标左键拖动可以移动光标。“观看”菜单的“输入启动特性”回到这一页。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Once there are input results, Ctrl+H shows the harmonics page: two lines of the main input figures and crest factors over a table of the voltage and current harmonics of orders 0 to 39, each relative to the fundamental and as an rms value. View › Harmonic Current per Watt shows the current as milliamperes per watt of input power (mA/W) instead; with View › Wide Band on, a blue &quot;*&quot; stands at the header&apos;s right.&lt;/p&gt;&lt;p&gt;After F6 and F7 (or, for a document with both input and output results, View › Input and Output Characteristics) one page shows the main figures and waveforms of the input and the output together.&lt;/p&gt;&lt;p&gt;After the input-start test the input start page shows the waveforms and peaks of the mains voltage and the inrush current, with the time and current at the cursor in a box; dragging with the left mouse button over the waveforms moves the cursor. View › Input Start Characteristics comes back to this page.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>通信口</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>&lt;p&gt;测试主机接在电脑的串口上。“测试”菜单“通信口”中的 COM1 和 COM2 是仪器原有的两个端口名，每个名字对应这台电脑上的一个串口设备：未另选时 COM1 为 /dev/ttyS0，COM2 为 /dev/ttyS1。同一子菜单中的“设备...”对话框列出系统找到的串口设备（/dev/ttyS*，USB 转串口 /dev/ttyUSB* 和 /dev/ttyACM*），也可以输入其他路径，并显示每个端口名当前使用的设备及其来源；所选设备立即生效并保存在设置中。&lt;/p&gt;&lt;p&gt;启动时加 --com1 设备 或 --com2 设备，本次运行改用该设备；加 --simulate 则连接内置的模拟主机，没有仪器也能练习。&lt;/p&gt;&lt;p&gt;在 Linux 上，串口设备属于一个用户组（通常是 dialout），不在该组中的用户打不开端口：“通讯口可能已被其它设备使用!”的提示框下面一行写明设备和原因。加入该组一次（sudo usermod -aG dialout 用户名）并重新登录即可。&lt;/p&gt;</source>
        <translation>&lt;p&gt;The mainframe is connected to a serial port of the computer. COM1 and COM2 under Test › Communication Port are the instrument&apos;s own two port names, and each stands for a serial device of this computer: /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2 unless another is chosen. The Devices... dialog of the same submenu lists the serial devices the system has (/dev/ttyS*, USB adapters /dev/ttyUSB* and /dev/ttyACM*) and takes any other path; it also shows the device each port name uses now and where that comes from. A device chosen there applies at once and is kept in the settings.&lt;/p&gt;&lt;p&gt;Started with --com1 DEVICE or --com2 DEVICE, the program uses that device for the run; with --simulate it talks to a built-in simulated mainframe, for practice without an instrument.&lt;/p&gt;&lt;p&gt;On Linux a serial device belongs to a group, usually dialout. A user outside that group cannot open the port: under &quot;The port maybe in use!&quot; the box names the device and the reason. Join the group once (sudo usermod -aG dialout USER) and log in again.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>Results history</translation>
    </message>
    <message>
        <source>&lt;p&gt;每次完成的测试（包括连续测试）都记入测试结果历史记录：时间、测试项目、产品型号和编号、制造厂商、检定员、通信口、校准文件的校验和、主要测试结果，以及保存结果的文档。“观看”菜单的“历史记录...”按型号、编号和日期查找，单击列标题排序，双击一行打开保存它的文档，“导出 CSV...”把显示的各行存为 CSV 文件。&lt;/p&gt;&lt;p&gt;历史记录默认保存在本机的 SQLite 数据库中；设置文件的 History 一节可以改用工厂的 PostgreSQL 服务器，密码取自环境变量 ORVALT_DB_PASSWORD 或 ~/.pgpass。数据库无法写入时，结果先保存在本机，可以写入时自动补写，状态栏只提示一次。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Every completed test (continuous testing included) goes into the results history: the time, the test, the product&apos;s type and number, the manufacturer, the operator, the port, a checksum of the calibration files, the main results and the document they were saved in. View › History... finds them by type, number and date; click a column&apos;s heading to sort, double-click a row to open the document it was saved in, and Export CSV... writes the rows shown to a CSV file.&lt;/p&gt;&lt;p&gt;The history is a SQLite database on this computer unless the History section of the settings names the plant&apos;s PostgreSQL server; its password comes from the environment variable ORVALT_DB_PASSWORD or from ~/.pgpass. When the database cannot be written, the results are kept on this computer and written as soon as it can; the status bar says so once.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>合格率与过程能力</source>
        <translation>Yield and capability</translation>
    </message>
    <message>
        <source>&lt;p&gt;历史记录窗口的“统计”页按型号模式（同限值文件的 * 和 ?）、工位、测试项目和时间范围（本班、今天、最近 7 天，或起止时间；班次的开始时间在设置文件的 Statistics 一节 shifts 键中，默认 06:00、14:00、22:00）统计：测试数、合格数、不合格数、未判定数、合格率和一次合格率，不合格项的排列图，各限值量的个数、平均值、标准差、最小值、最大值、Cp 和 Cpk，以及所选量的直方图（带限值线）和运行图（带平均值和 ±3σ 控制限，超出的点标为红色）。“导出 PNG...”保存图表，“导出 CSV...”保存统计数字。orvalt --stats 把同样的数字以 JSON 格式写出。&lt;/p&gt;</source>
        <translation>&lt;p&gt;The Statistics tab of the History window counts, for a type pattern (* and ? as in the limits file), a station, a test and a time range (this shift, today, the last 7 days, or from - to; the shifts start at the times of the shifts key in the Statistics section of the settings, 06:00, 14:00 and 22:00 by default): the tests, passed, failed and not judged, the yield and the first-pass yield, a Pareto chart of the failing limits, each limited quantity&apos;s count, mean, standard deviation, minimum, maximum, Cp and Cpk, and for the chosen quantity a histogram with its limit lines and a run chart with its mean and ±3σ control limits, the points outside them in red. Export PNG... writes the charts, Export CSV... the figures. orvalt --stats writes the same figures as JSON.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;一个文档（.vlk）保存一个产品的产品记录和测试结果。Ctrl+N 新建（保留产品记录，清除测试结果），Ctrl+O 打开（把文件拖到窗口上也可以），Ctrl+S 保存，“另存为”保存为新文件。每次保存都先显示产品记录对话框；未命名的文档先选择文件，再显示产品记录对话框。文档有改动时，新建、打开和关闭窗口前会询问是否保存。“文件”菜单的“导出数据...”把文档的数据存为 JSON 或 CSV 文件。&lt;/p&gt;</source>
        <translation>&lt;p&gt;A document (.vlk) keeps one product&apos;s record and test results. Ctrl+N starts a new document (the product record stays, the results are cleared), Ctrl+O opens one (so does a file dropped on the window), Ctrl+S saves it, and Save As saves it under a new name. Every save shows the product record dialog first; for an untitled document the file dialog comes first, then the product record dialog. New, Open and closing the window ask whether to save a document that has changed. File › Export Data... writes the document&apos;s data to a JSON or CSV file.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>产品记录</source>
        <translation>Product record</translation>
    </message>
    <message>
        <source>&lt;p&gt;有测试结果后，Ctrl+M 编辑产品记录：型号、编号、制造厂商、环境温度和湿度、检定员和核验员。在对话框中改动了内容，文档就成为已修改。Ctrl+A 把产品编号加一，准备测试下一个产品。状态栏右侧显示当前产品的型号和编号。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Once a test has results, Ctrl+M edits the product record: type, number, manufacturer, ambient temperature and humidity, and the names of the operator and the inspector. A change made in the dialog marks the document as changed. Ctrl+A steps the product number on to the next product. The status bar shows the product&apos;s type and number at its right.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>&lt;p&gt;“帮助”菜单中的“中文版”和“英文版”选择下次启动时的语言，需要重新启动软件。选择保存在程序目录的 set.lang 中；程序目录不能写入时（例如安装后的程序），保存在用户自己的配置目录中。系统语言不是中文时，程序总是以英文启动。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Chinese and English in the Help menu choose the language of the next start; the program has to be started again. The choice is kept in set.lang beside the program or, where the program&apos;s folder cannot be written (an installed copy), in the user&apos;s own configuration folder. On a system whose language is not Chinese the program always starts in English.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>&lt;p&gt;F1 显示本页。Shift+F1 后单击一个按钮或菜单项，可查看它的说明；鼠标停在按钮上时，状态栏也显示它的说明。&lt;/p&gt;</source>
        <translation>&lt;p&gt;F1 shows this page. Press Shift+F1, then click a button or a menu item to see what it does; the status bar also says what a button does while the mouse rests on it.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Orvalt 电子镇流器测试仪</source>
        <translation>Orvalt electronic-ballast tester</translation>
    </message>
    <message>
        <source>Orvalt 通过串口（19200 波特）控制测试主机，测量电子镇流器，显示测试结果，并把一个产品的结果保存为 .vlk 文档。本页说明目前可以使用的功能。</source>
        <translation>Orvalt drives the tester&apos;s mainframe over a serial line (19200 baud), measures electronic ballasts, shows the results and keeps one product&apos;s results in a .vlk document. This page describes what the program can do today.</translation>
    </message>
    <message>
        <source>验收限值</source>
        <translation>Acceptance Limits</translation>
    </message>
    <message>
        <source>&lt;p&gt;每次测试后，页面下方的判定条显示合格（绿色）或不合格（红色），并列出超出限值的项目及其数值和限值，例如“PF 0.82 &amp;lt; 0.90”；状态栏显示同样的判定。测试按当前产品型号的限值判定；没有该型号的限值时按默认限值判定，默认限值最初只作谐波预检。限值文件存在但有误（例如多了一个逗号）时不作任何判定：判定条以琥珀色显示“未判定”和文件出错的位置，直到修正该文件。&lt;/p&gt;&lt;p&gt;“编辑”菜单的“验收限值...”为每种产品型号设置限值：每项限值可以只设最小值、只设最大值或两者都设，空白表示无此限值；型号中的“*”代表任意多个字符，“?”代表一个字符。限值保存在设置文件旁的 Orvalt-limits.json 中。&lt;/p&gt;&lt;p&gt;谐波预检按照明设备的谐波限值检查输入电流：25 W 以上按相对基波的百分比，5 W 至 25 W 按每瓦限值，或按 3 次、5 次谐波与电流脉冲相位，5 W 以下不适用。它只是根据一帧测量数据所作的参考判断，不是符合性测量。判定不改变任何测量值、文档和打印的报告。&lt;/p&gt;</source>
        <translation>&lt;p&gt;After every test the verdict strip under the page shows PASS (green) or FAIL (red) and the items outside their limits, each with its value and limit, such as &quot;PF 0.82 &amp;lt; 0.90&quot;; the status bar says the same. A test is judged by the limits of the current product type; a type without limits of its own is judged by the default limits, which at first hold only the harmonic check. When the limits file is there but cannot be used (one comma too many, say), no test is judged: the strip shows NOT JUDGED in amber with the place of the fault until the file is mended.&lt;/p&gt;&lt;p&gt;Edit &amp;gt; Acceptance Limits... sets the limits of each product type: every limit may have a minimum, a maximum or both, and a blank box sets none; in a type, &quot;*&quot; stands for any characters and &quot;?&quot; for one. The limits are kept in Orvalt-limits.json beside the settings file.&lt;/p&gt;&lt;p&gt;The harmonic check applies the harmonic limits of lighting equipment to the input current: above 25 W as percentages of the fundamental, from 5 W to 25 W as the per-watt limits or as the 3rd and 5th harmonics with the current pulse&apos;s phases, and not at all below 5 W. It is an indication from one frame, not a compliance measurement. A verdict changes no measured value, no document and no printed report.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>打印报告</source>
        <translation>Printing reports</translation>
    </message>
    <message>
        <source>&lt;p&gt;有测试结果后，Ctrl+P 打印测试报告，Ctrl+Alt+Shift+P 打印预览，“文件”菜单的“导出PDF...”把报告存为 PDF 文件。每次都先显示产品记录对话框，报告的页脚印出其中的内容；勾选“打印时直接打印检定员、核验员名称及测试日期”时印出两人的名字和当天的日期，否则留出空白供手写。报告按文档中的结果分页：输入特性两页，输出特性、启动特性、输入启动特性各一页，同时有输入和输出结果时最后一页是输入输出特性综合报告。打印对话框可以选择任何打印机，也可以打印到 PDF 文件；在打印预览中用“页面设置”选择的纸张也用于导出的 PDF 文件。&lt;/p&gt;&lt;p&gt;不打开窗口：orvalt --pdf 输出.pdf 文档.vlk 把文档的报告写入 PDF 文件，orvalt --print 文档.vlk 在默认打印机上打印。&lt;/p&gt;</source>
        <translation>&lt;p&gt;Once a test has results, Ctrl+P prints the test report, Ctrl+Alt+Shift+P previews it, and File › Export PDF... saves it as a PDF file. Each shows the product record dialog first, and the report&apos;s footer carries what it holds: with “Print the names and the test date” ticked the two names and the day&apos;s date, else blank spaces to sign and date by hand. The report has a page for each kind of result in the document: two for the input, one each for the output, the start and the input start, and last an input and output summary when both are there. The print dialog offers every printer and printing to a PDF file; the paper chosen with Page Setup in the preview serves the exported PDF files too.&lt;/p&gt;&lt;p&gt;Without a window: orvalt --pdf OUT.pdf DOCUMENT.vlk writes the document&apos;s report to a PDF file, and orvalt --print DOCUMENT.vlk prints it on the default printer.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>批量测试</source>
        <translation>Batch runs</translation>
    </message>
    <message>
        <source>&lt;p&gt;生产线上可以不打开窗口测试：orvalt --batch input,output --com1 /dev/ttyUSB0 --product type=T8-36W number=17 --save 产品.vlk --pdf 产品.pdf --json 产品.json 依次运行列出的测试（input、output、start、input-start、io、full），把提示和消息写到标准错误输出，测试前的询问一律回答“是”；启动测试时按提示熄灭再点亮灯。产品记录取自设置，--product 改动其中的字段。每项完成的测试都记入历史记录。退出状态：0 表示全部成功，1 表示有测试失败，2 表示命令行有误，3 表示有测试不符合验收限值，4 表示限值文件有误、测试未判定。orvalt --help 列出全部选项。&lt;/p&gt;</source>
        <translation>&lt;p&gt;A production line can test without a window: orvalt --batch input,output --com1 /dev/ttyUSB0 --product type=T8-36W number=17 --save UNIT.vlk --pdf UNIT.pdf --json UNIT.json runs the tests listed (input, output, start, input-start, io, full) one after the other, writes the prompts and messages to standard error and answers yes to the questions before a test; for a start test, switch the lamp off and on as prompted. The product record comes from the settings, and --product changes its fields. Every completed test goes into the results history. Exit status: 0 when every test succeeded, 1 when a test failed, 2 for a wrong command line, 3 when a test failed its acceptance limits, 4 when a test was not judged as the limits file cannot be used. orvalt --help lists every option.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新建(&amp;N)	Ctrl+N</source>
        <translation>&amp;New	Ctrl+N</translation>
    </message>
    <message>
        <source>打开(&amp;O)...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>保存(&amp;S)	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>另存为(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>导出数据...</source>
        <translation>&amp;Export Data...</translation>
    </message>
    <message>
        <source>打印(&amp;P)...	Ctrl+P</source>
        <translation>&amp;Print...	Ctrl+P</translation>
    </message>
    <message>
        <source>打印预览</source>
        <translation>Print Pre&amp;view</translation>
    </message>
    <message>
        <source>退出(&amp;X)	ALT+X</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>测试(&amp;T)</source>
        <translation>&amp;Test</translation>
    </message>
    <message>
        <source>输入特性(&amp;I)	F3</source>
        <translation>&amp;Input Characteristics	F3</translation>
    </message>
    <message>
        <source>启动特性(&amp;S)	F4</source>
        <translation>&amp;Start Characteristics	F4</translation>
    </message>
    <message>
        <source>输出特性(&amp;R)	F5</source>
        <translation>&amp;Output Characteristics	F5</translation>
    </message>
    <message>
        <source>输入+输出(&amp;N)	F6</source>
        <translation>Input &amp;and Output	F6</translation>
    </message>
    <message>
        <source>启动+输出+输入(&amp;T)	F7</source>
        <translation>&amp;Full Test (Start, Output, Input)	F7</translation>
    </message>
    <message>
        <source>输入启动特性(&amp;U)</source>
        <translation>Inp&amp;ut Start Characteristics</translation>
    </message>
    <message>
        <source>总谐波计算</source>
        <translation>Total &amp;Harmonic Distortion</translation>
    </message>
    <message>
        <source>IEC方法</source>
        <translation>&amp;IEC Method</translation>
    </message>
    <message>
        <source>CSA方法</source>
        <translation>&amp;CSA Method</translation>
    </message>
    <message>
        <source>连续测试(&amp;C)</source>
        <translation>&amp;Continuous Testing</translation>
    </message>
    <message>
        <source>输入特性</source>
        <translation>&amp;Input Characteristics</translation>
    </message>
    <message>
        <source>输出特性</source>
        <translation>&amp;Output Characteristics</translation>
    </message>
    <message>
        <source>输入+输出</source>
        <translation>Input &amp;and Output</translation>
    </message>
    <message>
        <source>停止连续测试	F9</source>
        <translation>S&amp;top Continuous Testing	F9</translation>
    </message>
    <message>
        <source>通信口(&amp;P)</source>
        <translation>Communication &amp;Port</translation>
    </message>
    <message>
        <source>COM&amp;1</source>
        <translation>COM&amp;1</translation>
    </message>
    <message>
        <source>COM&amp;2</source>
        <translation>COM&amp;2</translation>
    </message>
    <message>
        <source>设备(&amp;D)...</source>
        <translation>&amp;Devices...</translation>
    </message>
    <message>
        <source>观看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>输入特性(&amp;I)	Ctrl+I</source>
        <translation>&amp;Input Characteristics	Ctrl+I</translation>
    </message>
    <message>
        <source>启动特性(&amp;T)	Ctrl+T</source>
        <translation>&amp;Start Characteristics	Ctrl+T</translation>
    </message>
    <message>
        <source>输出特性(&amp;R)	Ctrl+R</source>
        <translation>&amp;Output Characteristics	Ctrl+R</translation>
    </message>
    <message>
        <source>输入和输出特性(W)	Ctrl+W</source>
        <translation>Input &amp;and Output Characteristics</translation>
    </message>
    <message>
        <source>输入启动特性(&amp;P)</source>
        <translation>In&amp;put Start Characteristics</translation>
    </message>
    <message>
        <source>谐波含量(&amp;H)	Ctrl+H</source>
        <translation>&amp;Harmonic Content	Ctrl+H</translation>
    </message>
    <message>
        <source>在谐波窗口显示 每瓦谐波电流(&amp;S)</source>
        <translation>Harmonic Current per &amp;Watt</translation>
    </message>
    <message>
        <source>宽频(K)</source>
        <translation>Wide &amp;Band</translation>
    </message>
    <message>
        <source>历史记录...</source>
        <translation>Histor&amp;y...</translation>
    </message>
    <message>
        <source>工位模式</source>
        <translation>Station &amp;mode</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>产品记录(&amp;M)	CTRL+M</source>
        <translation>&amp;Mark Product...	Ctrl+M</translation>
    </message>
    <message>
        <source>编号加一(&amp;A)	 CTRL+A</source>
        <translation>&amp;Next Number	Ctrl+A</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助主题(&amp;H)	F1</source>
        <translation>&amp;Help Topics	F1</translation>
    </message>
    <message>
        <source>中文版</source>
        <translation>&amp;Chinese (中文版)</translation>
    </message>
    <message>
        <source>英文版</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>关于Orvalt(&amp;A)...</source>
        <translation>&amp;About Orvalt...</translation>
    </message>
    <message>
        <source>验收限值...</source>
        <translation>Acceptance &amp;Limits...</translation>
    </message>
    <message>
        <source>设为标准样品</source>
        <translation>Make &amp;Golden</translation>
    </message>
    <message>
        <source>锁定工程师权限</source>
        <translation>Loc&amp;k Engineer Access</translation>
    </message>
    <message>
        <source>导出PDF...</source>
        <translation>Export P&amp;DF...</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>选择COM1和COM2对应的串口设备
串口设备</source>
        <translation>Choose the serial devices behind COM1 and COM2
Serial devices</translation>
    </message>
    <message>
        <source>创建一个新文档
新建</source>
        <translation>Create a new document
New</translation>
    </message>
    <message>
        <source>打开一个已存在的文档
打开</source>
        <translation>Open an existing document
Open</translation>
    </message>
    <message>
        <source>存储当前文档
保存</source>
        <translation>Save the active document
Save</translation>
    </message>
    <message>
        <source>用一新文件名存储当前文档
另存为</source>
        <translation>Save the active document with a new name
Save As</translation>
    </message>
    <message>
        <source>把当前文档的数据导出为 JSON 或 CSV 文件
导出数据</source>
        <translation>Export the active document&apos;s data as a JSON or CSV file
Export Data</translation>
    </message>
    <message>
        <source>打印当前文档
打印</source>
        <translation>Print the active document
Print</translation>
    </message>
    <message>
        <source>按打印的样子显示当前文档
打印预览</source>
        <translation>Display the active document as it will be printed
Print Preview</translation>
    </message>
    <message>
        <source>显示程序信息、版本号与版权
关于</source>
        <translation>Display program information, version number and copyright
About</translation>
    </message>
    <message>
        <source>退出应用程序
退出</source>
        <translation>Quit the application
Exit</translation>
    </message>
    <message>
        <source>显示本程序的帮助页
帮助主题</source>
        <translation>Show the program&apos;s help page
Help Topics</translation>
    </message>
    <message>
        <source>选择要寻求帮助的对象</source>
        <translation>Select an object on which to get help</translation>
    </message>
    <message>
        <source>中文版，需要重新启动软件</source>
        <translation>Chinese user interface from the next start of the program</translation>
    </message>
    <message>
        <source>英文版，需要重新启动软件</source>
        <translation>English user interface from the next start of the program</translation>
    </message>
    <message>
        <source>仅测试输入特性
输入测试</source>
        <translation>Test the input characteristics only
Input Test</translation>
    </message>
    <message>
        <source>仅测试启动特性
启动测试</source>
        <translation>Test the start characteristics only
Start Test</translation>
    </message>
    <message>
        <source>仅测试输出特性
输出测试</source>
        <translation>Test the output characteristics only
Output Test</translation>
    </message>
    <message>
        <source>测试输入特性与输出特性
输入、输出测试</source>
        <translation>Test the input and the output characteristics
Input and Output Test</translation>
    </message>
    <message>
        <source>测试输入特性、启动特性与输出特性
全性能测试</source>
        <translation>Test the input, start and output characteristics
Full Test</translation>
    </message>
    <message>
        <source>仅测试输入启动特性
输入启动测试</source>
        <translation>Test the input start characteristics only
Input Start Test</translation>
    </message>
    <message>
        <source>开始连续测试
开始</source>
        <translation>Start continuous testing
Start</translation>
    </message>
    <message>
        <source>停止连续测试
停止</source>
        <translation>Stop continuous testing
Stop</translation>
    </message>
    <message>
        <source>连续测试输入特性</source>
        <translation>Test the input characteristics again and again until stopped</translation>
    </message>
    <message>
        <source>连续测试输出特性</source>
        <translation>Test the output characteristics again and again until stopped</translation>
    </message>
    <message>
        <source>连续测试输入、输出特性</source>
        <translation>Test the input and output characteristics again and again until stopped</translation>
    </message>
    <message>
        <source>选中则在输入特性中保留高频电流,否则去掉.</source>
        <translation>When checked, the input results include the high-frequency current; otherwise it is left out</translation>
    </message>
    <message>
        <source>IEC方法测试总谐波
IEC方法</source>
        <translation>Compute the total harmonic distortion by the IEC method
IEC Method</translation>
    </message>
    <message>
        <source>CSA方法测试总谐波
CSA方法</source>
        <translation>Compute the total harmonic distortion by the CSA method
CSA Method</translation>
    </message>
    <message>
        <source>在谐波窗口显示 每瓦谐波电流</source>
        <translation>Show the harmonic current per watt on the harmonics page</translation>
    </message>
    <message>
        <source>观看输入特性报告
输入报告</source>
        <translation>Show the input characteristics page
Input Page</translation>
    </message>
    <message>
        <source>观看谐波含量报告
谐波含量报告</source>
        <translation>Show the harmonic content page
Harmonics Page</translation>
    </message>
    <message>
        <source>观看启动特性报告
启动报告</source>
        <translation>Show the start characteristics page
Start Page</translation>
    </message>
    <message>
        <source>观看输出特性报告
输出报告</source>
        <translation>Show the output characteristics page
Output Page</translation>
    </message>
    <message>
        <source>同时观看输入与输出的主要参数
输入、输出报告</source>
        <translation>Show the main input and output values on one page
Input and Output Page</translation>
    </message>
    <message>
        <source>按型号、编号和日期查找所有测试结果
历史记录</source>
        <translation>Find every test result by type, number and date
History</translation>
    </message>
    <message>
        <source>观看输入启动特性报告
输入启动报告</source>
        <translation>Show the input start characteristics page
Input Start Page</translation>
    </message>
    <message>
        <source>记录产品的型号、编号、厂商等
记录产品特征</source>
        <translation>Enter the product&apos;s type, number, manufacturer and test conditions
Mark Product</translation>
    </message>
    <message>
        <source>产品编号加一
产品编号加一</source>
        <translation>Step the product number on to the next product
Next Number</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>为每种产品型号设置验收限值和谐波预检
验收限值</source>
        <translation>Set the acceptance limits of each product type and the harmonic check
Acceptance Limits</translation>
    </message>
    <message>
        <source>把当前的测试结果设为其产品型号的标准样品
设为标准样品</source>
        <translation>Make the current test&apos;s results the golden reference of its product type
Make Golden</translation>
    </message>
    <message>
        <source>结束工程师权限，受保护的命令重新需要工程师密码
锁定</source>
        <translation>End the engineer&apos;s access: the protected commands ask for the engineer password again
Lock</translation>
    </message>
    <message>
        <source>扫描产品编码即测试、判定并保存，每个产品无需对话框
工位模式</source>
        <translation>Scan a unit&apos;s code to test, judge and keep it, with no dialog for each unit
Station mode</translation>
    </message>
    <message>
        <source>把当前文档的测试报告存为 PDF 文件
导出PDF</source>
        <translation>Save the test report of the active document as a PDF file
Export PDF</translation>
    </message>
</context>
</TS>
