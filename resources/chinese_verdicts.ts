<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_measurement_panel</name>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>More received than sent</source>
        <translation>收到多于发送</translation>
    </message>
</context>
</TS>
