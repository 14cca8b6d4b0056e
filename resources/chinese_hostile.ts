<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_sondry_test</name>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>WARNING: The device sent %1 bytes while no test ran; they were dropped</source>
        <translation>警告：设备在没有测试运行时发送了 %1 字节，已丢弃</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>ERROR: The test was stopped</source>
        <translation>错误：测试已停止</translation>
    </message>
</context>
</TS>
