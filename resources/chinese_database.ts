<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>zt_results_store</name>
    <message>
        <location filename="../results/zt_results_store.cpp"/>
        <source>ERROR: The results file %1 is damaged (%2); it is left as it is: move it aside to start a new one</source>
        <translation>错误：结果文件 %1 已损坏（%2）；文件保持原样：请将其移走以开始新文件</translation>
    </message>
    <message>
        <location filename="../results/zt_results_store.cpp"/>
        <source>WARNING: The results server %1 does not answer in time (%2); results are kept in %3 and sent when it answers</source>
        <translation>警告：结果服务器 %1 未及时应答（%2）；结果保存在 %3 中，待其应答后发送</translation>
    </message>
    <message>
        <location filename="../results/zt_results_store.cpp"/>
        <source>ERROR: The results server %1 rejected %2 result(s) (%3); they are kept in %4, marked rejected, and the others are sent</source>
        <translation>错误：结果服务器 %1 拒收了 %2 条结果（%3）；这些结果保存在 %4 中并标记为已拒收，其余结果照常发送</translation>
    </message>
    <message>
        <location filename="../results/zt_results_store.cpp"/>
        <source>WARNING: The results file %1 is locked by another program; results wait and are written when it is free</source>
        <translation>警告：结果文件 %1 被另一个程序锁定；结果将等待，待文件可用时写入</translation>
    </message>
    <message>
        <location filename="../results/zt_results_store.cpp"/>
        <source>ERROR: Cannot write the results file %1: another program keeps it locked; %2 results not stored</source>
        <translation>错误：无法写入结果文件 %1：另一个程序一直锁定该文件；%2 条结果未保存</translation>
    </message>
</context>
</TS>
