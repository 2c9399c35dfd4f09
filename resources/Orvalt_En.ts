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
        <source>&lt;h3&gt;Orvalt 电子镇流器测试仪&lt;/h3&gt;&lt;p&gt;Orvalt 通过串口（19200 波特）控制测试主机，测量镇流器的输入特性、输出特性、启动特性和输入启动特性，显示结果页，打印测试报告，并把一个产品的结果保存为 .vlk 文档。&lt;/p&gt;&lt;h4&gt;测试&lt;/h4&gt;&lt;p&gt;F3 输入特性，F4 启动特性，F5 输出特性，F6 输入+输出，F7 启动+输出+输入，F9 停止连续测试。连续测试在“测试”菜单的“连续测试”子菜单中开始。通信口在“测试”菜单的“通信口”子菜单中选择。&lt;/p&gt;&lt;h4&gt;观看&lt;/h4&gt;&lt;p&gt;Ctrl+I 输入特性，Ctrl+T 启动特性，Ctrl+R 输出特性，Ctrl+H 谐波含量。只有测过的部分才能观看。&lt;/p&gt;&lt;h4&gt;文档与打印&lt;/h4&gt;&lt;p&gt;Ctrl+N 新建，Ctrl+O 打开，Ctrl+S 保存，Ctrl+P 打印。Ctrl+M 编辑产品记录，Ctrl+A 产品编号加一。&lt;/p&gt;&lt;h4&gt;语言&lt;/h4&gt;&lt;p&gt;“帮助”菜单中的“中文版”和“英文版”选择下次启动时的语言，需要重新启动软件。&lt;/p&gt;&lt;p&gt;Shift+F1 后单击一个按钮或菜单项，可查看它的说明。&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Orvalt electronic-ballast tester&lt;/h3&gt;&lt;p&gt;Orvalt drives the tester&apos;s mainframe over a serial line (19200 baud), measures a ballast&apos;s input, output, start and input-start characteristics, shows the result pages, prints test reports and keeps one product&apos;s results in a .vlk document.&lt;/p&gt;&lt;h4&gt;Tests&lt;/h4&gt;&lt;p&gt;F3 input characteristics, F4 start characteristics, F5 output characteristics, F6 input + output, F7 start + output + input, F9 stops continuous testing. Continuous testing is started from the Continuous Testing submenu of the Test menu. The serial port is chosen in the Communication Port submenu of the Test menu.&lt;/p&gt;&lt;h4&gt;Viewing&lt;/h4&gt;&lt;p&gt;Ctrl+I input characteristics, Ctrl+T start characteristics, Ctrl+R output characteristics, Ctrl+H harmonic content. Only the parts that have been tested can be viewed.&lt;/p&gt;&lt;h4&gt;Documents and printing&lt;/h4&gt;&lt;p&gt;Ctrl+N new, Ctrl+O open, Ctrl+S save, Ctrl+P print. Ctrl+M edits the product record, Ctrl+A adds one to the product number.&lt;/p&gt;&lt;h4&gt;Language&lt;/h4&gt;&lt;p&gt;Chinese Version and English Version in the Help menu choose the language of the next start; the program has to be started again.&lt;/p&gt;&lt;p&gt;Press Shift+F1, then click a button or a menu item to see what it does.&lt;/p&gt;</translation>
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
        <translation>Export Data...</translation>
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
        <translation>E&amp;xit	ALT+X</translation>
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
        <translation>Output Cha&amp;racteristics	F5</translation>
    </message>
    <message>
        <source>输入+输出(&amp;N)	F6</source>
        <translation>I&amp;nput + Output	F6</translation>
    </message>
    <message>
        <source>启动+输出+输入(&amp;T)	F7</source>
        <translation>S&amp;tart + Output + Input	F7</translation>
    </message>
    <message>
        <source>总谐波计算</source>
        <translation>Total Harmonic Distortion</translation>
    </message>
    <message>
        <source>IEC方法</source>
        <translation>IEC Method</translation>
    </message>
    <message>
        <source>CSA方法</source>
        <translation>CSA Method</translation>
    </message>
    <message>
        <source>连续测试(&amp;C)</source>
        <translation>&amp;Continuous Testing</translation>
    </message>
    <message>
        <source>输入特性</source>
        <translation>Input Characteristics</translation>
    </message>
    <message>
        <source>输出特性</source>
        <translation>Output Characteristics</translation>
    </message>
    <message>
        <source>输入+输出</source>
        <translation>Input + Output</translation>
    </message>
    <message>
        <source>停止连续测试	F9</source>
        <translation>Stop Continuous Testing	F9</translation>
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
        <translation>S&amp;tart Characteristics	Ctrl+T</translation>
    </message>
    <message>
        <source>输出特性(&amp;R)	Ctrl+R</source>
        <translation>Output Cha&amp;racteristics	Ctrl+R</translation>
    </message>
    <message>
        <source>输入和输出特性(W)	Ctrl+W</source>
        <translation>Input and Output Characteristics(W)	Ctrl+W</translation>
    </message>
    <message>
        <source>谐波含量(&amp;H)	Ctrl+H</source>
        <translation>&amp;Harmonic Content	Ctrl+H</translation>
    </message>
    <message>
        <source>在谐波窗口显示 每瓦谐波电流(&amp;S)</source>
        <translation>&amp;Show Harmonic Current per Watt in the Harmonics Window</translation>
    </message>
    <message>
        <source>宽频(K)</source>
        <translation>Wide Band(K)</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>产品记录(&amp;M)	CTRL+M</source>
        <translation>Product Record(&amp;M)	CTRL+M</translation>
    </message>
    <message>
        <source>编号加一(&amp;A)	 CTRL+A</source>
        <translation>Number Plus One(&amp;A)	 CTRL+A</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>中文版</source>
        <translation>Chinese Version</translation>
    </message>
    <message>
        <source>英文版</source>
        <translation>English Version</translation>
    </message>
    <message>
        <source>关于Orvalt(&amp;A)...</source>
        <translation>&amp;About Orvalt...</translation>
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
        <source>选择要寻求帮助的对象</source>
        <translation>Select an object on which to get help</translation>
    </message>
    <message>
        <source>中文版，需要重新启动软件</source>
        <translation>Chinese version, takes effect when the program is started again</translation>
    </message>
    <message>
        <source>英文版，需要重新启动软件</source>
        <translation>English version, takes effect when the program is started again</translation>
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
        <translation>Test the input characteristics continuously</translation>
    </message>
    <message>
        <source>连续测试输出特性</source>
        <translation>Test the output characteristics continuously</translation>
    </message>
    <message>
        <source>连续测试输入、输出特性</source>
        <translation>Test the input and output characteristics continuously</translation>
    </message>
    <message>
        <source>选中则在输入特性中保留高频电流,否则去掉.</source>
        <translation>When checked, the input characteristics keep the high-frequency current; otherwise it is removed.</translation>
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
        <translation>Show the harmonic current per watt in the harmonics window</translation>
    </message>
    <message>
        <source>观看输入特性报告
输入报告</source>
        <translation>View the input characteristics
Input Report</translation>
    </message>
    <message>
        <source>观看谐波含量报告
谐波含量报告</source>
        <translation>View the harmonic content
Harmonics Report</translation>
    </message>
    <message>
        <source>观看启动特性报告
启动报告</source>
        <translation>View the start characteristics
Start Report</translation>
    </message>
    <message>
        <source>观看输出特性报告
输出报告</source>
        <translation>View the output characteristics
Output Report</translation>
    </message>
    <message>
        <source>同时观看输入与输出的主要参数
输入、输出报告</source>
        <translation>View the main input and output values together
Input and Output Report</translation>
    </message>
    <message>
        <source>记录产品的型号、编号、厂商等
记录产品特征</source>
        <translation>Record the product&apos;s type, number, manufacturer and more
Product Record</translation>
    </message>
    <message>
        <source>产品编号加一
产品编号加一</source>
        <translation>Add one to the product number
Number Plus One</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
</context>
</TS>
