<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_MainWindow</name>
    <message>
        <location filename="../framework/zt_mainwindow.cpp"/>
        <source>WARNING: Help is unavailable: the program file carries no intact resource package.</source>
        <translation>警告：帮助不可用：程序文件中没有完整的资源包。</translation>
    </message>
</context>
</TS>
