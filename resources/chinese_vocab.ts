<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_verdict</name>
    <message>
        <location filename="../measure/zt_verdict.cpp"/>
        <source>Pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <location filename="../measure/zt_verdict.cpp"/>
        <source>Fail</source>
        <translation>失败</translation>
    </message>
    <message>
        <location filename="../measure/zt_verdict.cpp"/>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <location filename="../measure/zt_verdict.cpp"/>
        <source>Skipped</source>
        <translation>已跳过</translation>
    </message>
</context>
</TS>
