<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_ABOUT</name>
    <message>
        <source>Made by KESTA for Bluetooth RF testing. All rights reserved.</source>
        <translation>KESTA 出品，用于蓝牙射频测试。保留所有权利。</translation>
    </message>
    <message>
        <source>Built on </source>
        <translation>构建于 </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ZT_MainWindow</name>
    <message>
        <source>ERROR: The program file has been altered or damaged, so the program will not start. Please install a fresh copy.</source>
        <translation>错误：程序文件已被修改或损坏，程序不会开始工作。请重新安装一份完好的程序。</translation>
    </message>
    <message>
        <source>ERROR: The program file cannot be read to check that it is intact, so the program will not start. Please check the file&apos;s permissions or install a fresh copy.</source>
        <translation>错误：无法读取程序文件以检查其完整性，程序不会开始工作。请检查该文件的访问权限，或重新安装一份完好的程序。</translation>
    </message>
    <message>
        <source>Language(&amp;L)</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>About(&amp;A)</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>Document(&amp;H)</source>
        <translation>文档(&amp;H)</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>No help document, please contact KESTA if you need help.</source>
        <translation>没有帮助文档，如需帮助请联系 KESTA。</translation>
    </message>
</context>
</TS>
