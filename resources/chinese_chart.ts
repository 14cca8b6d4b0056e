<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_per_chart</name>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Undecided</source>
        <translation>未判定</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>%1 of %2 channels measured</source>
        <translation>已测 %1 / %2 个信道</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>%1 of %2 channels measured, all passed so far</source>
        <translation>已测 %1 / %2 个信道，目前全部通过</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>%1 more</source>
        <translation>另有 %1 个</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Channel %1 (%2 MHz)</source>
        <translation>信道 %1 (%2 MHz)</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Expected: %1</source>
        <translation>应收：%1</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>FAIL: %1 of %2 channels — %3</source>
        <translation>失败：%2 个信道中 %1 个 — %3</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Limit</source>
        <translation>限值</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Limit %1 %</source>
        <translation>限值 %1 %</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>More received than sent</source>
        <translation>收到多于发送</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Not measured yet</source>
        <translation>尚未测量</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>PASS: %1 of %2</source>
        <translation>通过：%1 / %2</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>PER (%)</source>
        <translation>误包率 (%)</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>PER: %1</source>
        <translation>误包率：%1</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Received: %1</source>
        <translation>实收：%1</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Stopped after %1 of %2 channels; %3 passed</source>
        <translation>在 %2 个信道中测完 %1 个后停止；%3 个通过</translation>
    </message>
    <message>
        <location filename="../app/perchart.cpp"/>
        <source>Verdict: %1</source>
        <translation>判定：%1</translation>
    </message>
</context>
<context>
    <name>zt_measurement_panel</name>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Show or fold away the settings, to give the chart the room</source>
        <translation>显示或收起设置，把空间让给图表</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Unit</source>
        <translation>被测产品</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Serial number, for the exports</source>
        <translation>序列号，用于导出</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Channel %1 (%2 of %3), about %4 left</source>
        <translation>信道 %1（第 %2 / %3 个），约剩 %4</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>%1 of %2 channels done, about %3 left</source>
        <translation>已完成 %1 / %2 个信道，约剩 %3</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Opening the reference...</source>
        <translation>正在打开参考设备...</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>not known (the probe was not answered)</source>
        <translation>未知（探测无应答）</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Bluetooth %1, LMP subversion 0x%2</source>
        <translation>蓝牙 %1，LMP 子版本 0x%2</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>address %1</source>
        <translation>地址 %1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>answered, no identity given</source>
        <translation>已应答，但未给出身份信息</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Date: %1</source>
        <translation>日期：%1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Unit: %1</source>
        <translation>被测产品：%1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>not given</source>
        <translation>未填写</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Port: %1</source>
        <translation>端口：%1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Device: %1</source>
        <translation>设备：%1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Reference: %1, %2</source>
        <translation>参考设备：%1，%2</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Settings: %1, %2, %3 bytes, dwell %4 ms, limit %5 %</source>
        <translation>设置：%1，%2，%3 字节，驻留 %4 ms，限值 %5 %</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>golden unit</source>
        <translation>金机</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>external tester</source>
        <translation>外部测试仪</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>PER sweep</source>
        <translation>误包率扫描</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>Result: %1</source>
        <translation>结果：%1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>PER sweep, unit %1</source>
        <translation>误包率扫描，被测产品 %1</translation>
    </message>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>the image cannot be encoded</source>
        <translation>无法编码图像</translation>
    </message>
</context>
<context>
    <name>zt_plan_page</name>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>%1: step %2 of %3 (%4), about %5 left</source>
        <translation>%1：第 %2 / %3 步（%4），约剩 %5</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Writing the results...</source>
        <translation>正在写入结果...</translation>
    </message>
</context>
<context>
    <name>zt_progress</name>
    <message>
        <location filename="../measure/zt_progress.cpp"/>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <location filename="../measure/zt_progress.cpp"/>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <location filename="../measure/zt_progress.cpp"/>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分</translation>
    </message>
</context>
</TS>
