<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Send configuration</source>
        <translation>发送配置</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Clear Log</source>
        <translation>清除日志</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Capture</source>
        <translation>抓包记录</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Baudrate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Data Bits</source>
        <translation>数据位</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Parity</source>
        <translation>校验位</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Stop Bits</source>
        <translation>停止位</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Flow Type</source>
        <translation>流控类型</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Serial Port Setting</source>
        <translation>串口设置</translation>
    </message>
</context>
</TS>
