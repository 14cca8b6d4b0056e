<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_plan_page</name>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Tick the devices; each gets a field for its unit here</source>
        <translation>请勾选设备；每台设备会在此处得到一个填写其产品编号的输入框</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>ERROR: Enter the unit of every device; none for %1</source>
        <translation>错误：请为每台设备输入产品编号；%1 尚未输入</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Save the reports of all %1 devices in one PDF, a section each, or only the report of %2?</source>
        <translation>将全部 %1 台设备的报告保存到一个 PDF 中（每台设备一节），还是只保存 %2 的报告？</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>All devices</source>
        <translation>全部设备</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Only %1</source>
        <translation>仅 %1</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>step %1 %2 (%3)</source>
        <translation>第 %1 步 %2（%3）</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>%1 unit %2: %3</source>
        <translation>%1 产品 %2：%3</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>not finished</source>
        <translation>未完成</translation>
    </message>
    <message>
        <location filename="../app/planpage.cpp"/>
        <source>Plan finished: %1 of %2 devices passed</source>
        <translation>测试计划完成：%2 台设备中 %1 台通过</translation>
    </message>
</context>
</TS>
