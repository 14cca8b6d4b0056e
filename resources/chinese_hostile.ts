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
<context>
    <name>zt_safefile</name>
    <message>
        <location filename="../support/zt_safefile.cpp"/>
        <source>%1 is a symbolic link; nothing is written through it</source>
        <translation>%1 是符号链接，不会通过它写入任何内容</translation>
    </message>
    <message>
        <location filename="../support/zt_safefile.cpp"/>
        <source>%1 is not a regular file; it is left alone</source>
        <translation>%1 不是普通文件，不会打开它</translation>
    </message>
</context>
<context>
    <name>zt_settings</name>
    <message>
        <location filename="../support/zt_settings.cpp"/>
        <source>ERROR: The settings file %1 is not a regular file; the defaults are used</source>
        <translation>错误：设置文件 %1 不是普通文件，将使用默认设置</translation>
    </message>
</context>
</TS>
