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
</context>
</TS>
