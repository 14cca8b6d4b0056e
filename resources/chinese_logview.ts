<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_log_model</name>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Older lines are in the log file %1</source>
        <translation>更早的日志行在日志文件 %1 中</translation>
    </message>
</context>
<context>
    <name>zt_log_view</name>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Find text:</source>
        <translation>查找内容：</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>&quot;%1&quot; was not found.</source>
        <translation>未找到“%1”。</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Save Log As</source>
        <translation>日志另存为</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Log files (*.log *.txt)</source>
        <translation>日志文件 (*.log *.txt)</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>ERROR: Cannot write %1: %2</source>
        <translation>错误：无法写入 %1：%2</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Save As…</source>
        <translation>另存为…</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Find…</source>
        <translation>查找…</translation>
    </message>
    <message>
        <location filename="../app/logview.cpp"/>
        <source>Write times to the log file</source>
        <translation>在日志文件中写入时间</translation>
    </message>
</context>
</TS>
