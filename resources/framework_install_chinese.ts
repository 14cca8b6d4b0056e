<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_MainWindow</name>
    <message>
        <source>ERROR: The new version of the program (%1) cannot be saved: the program folder %2 is not writable. A program installed from a package is updated through its package: install the new %3 package with the system&apos;s package manager.</source>
        <translation>错误：无法保存程序的新版本（%1）：程序文件夹 %2 不可写。通过软件包安装的程序需通过其软件包更新：请用系统的软件包管理器安装新的 %3 软件包。</translation>
    </message>
</context>
<context>
    <name>zt_workdir</name>
    <message>
        <source>ERROR: No working folder is known for &quot;%1&quot;</source>
        <translation>错误：“%1”没有对应的工作文件夹</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be created</source>
        <translation>错误：无法创建工作文件夹 %1</translation>
    </message>
    <message>
        <source>ERROR: The working folder %1 cannot be entered</source>
        <translation>错误：无法进入工作文件夹 %1</translation>
    </message>
</context>
</TS>
