<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>A PER sweep or a test plan is running. Stop it, end the test on every device and close the window?</source>
        <translation>PER 扫描或测试计划正在运行。要停止它、结束每台设备的测试并关闭窗口吗？</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Stop and close</source>
        <translation>停止并关闭</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Closing: the run is stopped and every device&apos;s test ended first</source>
        <translation>正在关闭：先停止运行并结束每台设备的测试</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>ERROR: Device[%1] did not answer in time; it may still be in a test mode</source>
        <translation>错误：设备[%1]未及时应答，它可能仍处于测试模式</translation>
    </message>
</context>
<context>
    <name>zt_measurement_panel</name>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>PER sweep stopped before it started</source>
        <translation>PER 扫描在开始前已停止</translation>
    </message>
</context>
<context>
    <name>zt_plan_runner</name>
    <message>
        <location filename="../measure/zt_plan_runner.cpp"/>
        <source>ERROR: The device on %1 did not answer the test end; it may still be in a test</source>
        <translation>错误：%1 上的设备未应答测试结束命令，它可能仍处于测试中</translation>
    </message>
</context>
</TS>
