<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ZT_MainWindow</name>
    <message>
        <location filename="../framework/zt_mainwindow.cpp"/>
        <source>WARNING: Help is unavailable: the program file carries no intact resource package.</source>
        <translation>警告：帮助不可用：程序文件中没有完整的资源包。</translation>
    </message>
</context>
<context>
    <name>ZT_trupClient</name>
    <message>
        <location filename="../net/zt_trupclient.cpp"/>
        <source>ERROR: Failed to connect to server: no complete answer within %1 ms, please check if the network is available</source>
        <translation>错误：连接服务器失败：%1 毫秒内没有收到完整应答，请检查网络是否可用</translation>
    </message>
    <message>
        <location filename="../net/zt_trupclient.cpp"/>
        <source>ERROR: The server&apos;s answer is larger than %1 bytes; it was refused</source>
        <translation>错误：服务器应答超过 %1 字节，已拒绝</translation>
    </message>
</context>
<context>
    <name>ZT_trupFileClient</name>
    <message>
        <location filename="../net/zt_trupfileclient.cpp"/>
        <source>ERROR: The download did not complete within %1 ms and was given up</source>
        <translation>错误：下载未能在 %1 毫秒内完成，已放弃</translation>
    </message>
    <message>
        <location filename="../net/zt_trupfileclient.cpp"/>
        <source>ERROR: The download is larger than the %1 bytes announced and was stopped</source>
        <translation>错误：下载内容超过公布的 %1 字节，已停止</translation>
    </message>
    <message>
        <location filename="../net/zt_trupfileclient.cpp"/>
        <source>ERROR: The download was redirected away from the service and was refused</source>
        <translation>错误：下载被重定向到服务之外，已拒绝</translation>
    </message>
</context>
</TS>
