<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Plans</source>
        <translation>测试计划</translation>
    </message>
</context>
<context>
    <name>zt_plan_page</name>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>%1 (%2 steps)</source>
        <translation>%1（%2 个步骤）</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>%1 cannot run: %2 faults, see the log</source>
        <translation>%1 无法运行：%2 处错误，见日志</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Another port, e.g. /dev/ttyUSB1</source>
        <translation>其他端口，例如 /dev/ttyUSB1</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Choose...</source>
        <translation>选择...</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Devices</source>
        <translation>设备</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Each step's verdict on every device</source>
        <translation>每台设备上每个步骤的结论</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Folder for the reports</source>
        <translation>报告文件夹</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>No plan loaded</source>
        <translation>未载入测试计划</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Open plan...</source>
        <translation>打开测试计划...</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Open test plan</source>
        <translation>打开测试计划</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>PDF files (*.pdf)</source>
        <translation>PDF 文件 (*.pdf)</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Plan</source>
        <translation>测试计划</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Reports</source>
        <translation>报告</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Run plan</source>
        <translation>运行测试计划</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Save report as PDF</source>
        <translation>将报告保存为 PDF</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Save report as PDF...</source>
        <translation>将报告保存为 PDF...</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Serial number, typed or scanned</source>
        <translation>序列号，手动输入或扫码</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Test plans (*.json);;All files (*)</source>
        <translation>测试计划 (*.json);;所有文件 (*)</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Unit</source>
        <translation>被测产品</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Verdict</source>
        <translation>结论</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Working directory</source>
        <translation>工作目录</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>running</source>
        <translation>运行中</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>skipped</source>
        <translation>已跳过</translation>
    </message>
</context>
</TS>
