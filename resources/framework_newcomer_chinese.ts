<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_MainWindow</name>
    <message>
        <location filename="../framework/zt_mainwindow.cpp"/>
        <source>ERROR: Cannot read the help document %1</source>
        <translation>错误：无法读取帮助文档 %1</translation>
    </message>
    <message>
        <location filename="../framework/zt_mainwindow.cpp"/>
        <source>ERROR: No program is set up to show the help document %1</source>
        <translation>错误：系统中没有可显示帮助文档 %1 的程序</translation>
    </message>
</context>
</TS>
