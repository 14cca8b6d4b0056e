<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>ERROR: Choose a serial port first</source>
        <translation>错误：请先选择串口</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Your user may not use this port. Add it to the group that owns the device (%1) with &quot;sudo usermod -aG %1 $USER&quot;, then log out and in again.</source>
        <translation>当前用户无权使用此端口。请用 &quot;sudo usermod -aG %1 $USER&quot; 将用户加入拥有该设备的用户组（%1），然后注销并重新登录。</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>Capturing frames to %1 (appended)</source>
        <translation>正在将帧记录到 %1（追加写入）</translation>
    </message>
    <message>
        <location filename="../app/mainwindow.cpp"/>
        <source>waiting for reply, attempt %1 of %2</source>
        <translation>正在等待回复，第 %1 次，共 %2 次</translation>
    </message>
</context>
</TS>
