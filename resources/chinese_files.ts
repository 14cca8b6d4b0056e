<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_safefile</name>
    <message>
        <location filename="../support/zt_safefile.cpp"/>
        <source>%1 is a hard link to a file of other names; nothing is written to it</source>
        <translation>%1 是一个还有其他名称的文件的硬链接，不会向它写入任何内容</translation>
    </message>
    <message>
        <location filename="../support/zt_safefile.cpp"/>
        <source>%1 already exists; it is left alone</source>
        <translation>%1 已存在，不会改动它</translation>
    </message>
</context>
<context>
    <name>zt_plan_station</name>
    <message>
        <location filename="../results/zt_plan_station.cpp"/>
        <source>ERROR: Not every result of this plan reached the results database</source>
        <translation>错误：此计划的结果并未全部写入结果数据库</translation>
    </message>
    <message>
        <location filename="../results/zt_plan_station.cpp"/>
        <source>ERROR: Not every report of this plan was written</source>
        <translation>错误：此计划的报告并未全部写出</translation>
    </message>
</context>
</TS>
