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
        <source>WARNING: Help is unavailable: the program file carries no intact resource package.</source>
        <translation>警告：帮助不可用：程序文件中没有完整的资源包。</translation>
    </message>
    <message>
        <source>ERROR: The new version of the program (%1) cannot be saved: the program folder %2 is not writable. A program installed from a package is updated through its package: install the new %3 package with the system&apos;s package manager.</source>
        <translation>错误：无法保存程序的新版本（%1）：程序文件夹 %2 不可写。通过软件包安装的程序需通过其软件包更新：请用系统的软件包管理器安装新的 %3 软件包。</translation>
    </message>
    <message>
        <source>ERROR: Cannot read the help document %1</source>
        <translation>错误：无法读取帮助文档 %1</translation>
    </message>
    <message>
        <source>ERROR: No program is set up to show the help document %1</source>
        <translation>错误：系统中没有可显示帮助文档 %1 的程序</translation>
    </message>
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
<context>
    <name>ZT_trupClient</name>
    <message>
        <source>ERROR: Failed to connect to server: no complete answer within %1 ms, please check if the network is available</source>
        <translation>错误：连接服务器失败：%1 毫秒内没有收到完整应答，请检查网络是否可用</translation>
    </message>
    <message>
        <source>ERROR: The server&apos;s answer is larger than %1 bytes; it was refused</source>
        <translation>错误：服务器应答超过 %1 字节，已拒绝</translation>
    </message>
</context>
<context>
    <name>ZT_trupFileClient</name>
    <message>
        <source>ERROR: The download did not complete within %1 ms and was given up</source>
        <translation>错误：下载未能在 %1 毫秒内完成，已放弃</translation>
    </message>
    <message>
        <source>ERROR: The download is larger than the %1 bytes announced and was stopped</source>
        <translation>错误：下载内容超过公布的 %1 字节，已停止</translation>
    </message>
    <message>
        <source>ERROR: The download was redirected away from the service and was refused</source>
        <translation>错误：下载被重定向到服务之外，已拒绝</translation>
    </message>
</context>
</TS>
