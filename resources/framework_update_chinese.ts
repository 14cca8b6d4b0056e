<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_MainWindow</name>
    <message>
        <source>A new version of the program already exists in the program directory,
please use it(%1)</source>
        <translation>程序目录中已经有新版本的程序，
请使用它(%1)</translation>
    </message>
    <message>
        <source>A new version of the program has been downloaded successfully,
please use it(%1)</source>
        <translation>新版本的程序已下载成功，
请使用它(%1)</translation>
    </message>
    <message>
        <source>It is downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Download the burner firmware successfully</source>
        <translation>烧录固件下载成功</translation>
    </message>
    <message>
        <source>ERROR: Failed to download the burner firmware, please try again</source>
        <translation>错误：烧录固件下载失败，请重试</translation>
    </message>
</context>
</TS>
