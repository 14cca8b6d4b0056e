<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_serial_group</name>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Baudrate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Data Bits</source>
        <translation>数据位</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Parity</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Stop Bits</source>
        <translation>停止位</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Flow Type</source>
        <translation>流控类型</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Interface</source>
        <translation>接口</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../app/zt_serial_group.cpp"/>
        <source>Serial Port Setting</source>
        <translation>串口设置</translation>
    </message>
</context>
</TS>
