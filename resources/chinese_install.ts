<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_working_folder_menu</name>
    <message>
        <source>&amp;Files</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Open the working folder %1</source>
        <translation>打开工作文件夹 %1</translation>
    </message>
    <message>
        <source>Settings, logs and the trace of this program are kept here</source>
        <translation>本程序的设置、日志和跟踪文件保存在这里</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be opened on this desktop</source>
        <translation>错误：无法在此桌面上打开工作文件夹 %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The program file %1 and its resource package are intact.</source>
        <translation>程序文件 %1 及其资源包完好无损。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 carries no resource package.</source>
        <translation>错误：程序文件 %1 不含资源包。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 has been altered or damaged.</source>
        <translation>错误：程序文件 %1 已被修改或损坏。</translation>
    </message>
    <message>
        <source>ERROR: The program file %1 cannot be read.</source>
        <translation>错误：无法读取程序文件 %1。</translation>
    </message>
</context>
</TS>
