<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_measurement_panel</name>
    <message>
        <location filename="../app/measurementpanel.cpp"/>
        <source>ERROR: The reference port %1 and the device port %2 are the same device</source>
        <translation>错误：参考端口 %1 与被测设备端口 %2 是同一个设备</translation>
    </message>
</context>
</TS>
