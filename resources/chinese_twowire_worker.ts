<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_sondry_test</name>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>ERROR: No capture is written on a 2-wire line (the capture format holds HCI packets); %1 stays as it is</source>
        <translation>错误：2 线接口上不写抓包文件（抓包格式只容纳 HCI 数据包）；%1 保持原样</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>The device sent %1 bytes that answer no command (%2); they were dropped</source>
        <translation>设备发送了 %1 字节，不是任何命令的应答（%2）；已丢弃</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>2-wire command: %1 (%2)</source>
        <translation>2 线命令：%1（%2）</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>2-wire event: %1</source>
        <translation>2 线事件：%1</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>Only %1 byte of the 2-byte event came (%2)</source>
        <translation>2 字节的事件只收到了 %1 字节（%2）</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>The device sent %1 bytes where one 2-byte event was due; which two are the event cannot be told</source>
        <translation>设备发送了 %1 字节，而应答应是一个 2 字节的事件；无法分辨哪两个字节是事件</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>The device answered %1 with %2</source>
        <translation>设备对 %1 的应答是 %2</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>The device reported an error for %1</source>
        <translation>设备对 %1 报告了错误</translation>
    </message>
    <message>
        <location filename="../engine/zt_sondry_test.cpp"/>
        <source>ERROR: The packet counter reached %1; the count is not usable</source>
        <translation>错误：包计数器已达到 %1；该计数不可用</translation>
    </message>
</context>
<context>
    <name>zt_probe</name>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>Longest test packets: TX %1 octets, %2 µs; RX %3 octets, %4 µs</source>
        <translation>最长测试包：发送 %1 字节，%2 µs；接收 %3 字节，%4 µs</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>the reply is not an LE_Test_Status event</source>
        <translation>应答不是 LE_Test_Status 事件</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>the device answered with an error status</source>
        <translation>设备以错误状态应答</translation>
    </message>
    <message>
        <location filename="../engine/zt_probe.cpp"/>
        <source>%1 bytes came where one 2-byte event was due</source>
        <translation>收到 %1 字节，而应答应是一个 2 字节的事件</translation>
    </message>
</context>
</TS>
